#include "core/base/json_parse.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/base/json_u128.h"
#include "core/base/text.h"

namespace quorble::core {
namespace {

JsonPosition position_of(std::string_view text, std::size_t end) {
  JsonPosition p{1, 0};
  for (std::size_t i = 0; i < end && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++p.line;
      p.column = 0;
    } else {
      ++p.column;
    }
  }
  return p;
}

struct SyntaxError {
  const char* message;
  std::size_t offset;  // the offending byte (== size at end of input)
};

// Recursive-descent checker of JSON text. While scanning it can also find
// the end of the value at a given path (the last occurrence of a repeated
// key, as the tree keeps it).
class Scanner {
 public:
  explicit Scanner(std::string_view text) : s_(text) {}

  std::optional<SyntaxError> scan_document(std::span<const JsonPathSegment> target) {
    skip_ws();
    if (auto e = scan_value(0, target, true)) return e;
    skip_ws();
    if (i_ < s_.size()) return SyntaxError{"trailing characters", i_};
    return std::nullopt;
  }

  std::optional<std::size_t> found_end() const { return found_end_; }

 private:
  void skip_ws() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }

  bool at_end() const { return i_ >= s_.size(); }

  // `on_path` tells whether this value lies on the way to the target.
  std::optional<SyntaxError> scan_value(std::size_t depth, std::span<const JsonPathSegment> target,
                                        bool on_path) {
    if (at_end()) return SyntaxError{"EOF while parsing a value", i_};
    std::optional<SyntaxError> e;
    switch (s_[i_]) {
      case '{':
        e = scan_object(depth, target, on_path);
        break;
      case '[':
        e = scan_array(depth, target, on_path);
        break;
      case '"':
        e = scan_string(nullptr);
        break;
      case 't':
        e = scan_literal("true");
        break;
      case 'f':
        e = scan_literal("false");
        break;
      case 'n':
        e = scan_literal("null");
        break;
      default:
        if (s_[i_] == '-' || (s_[i_] >= '0' && s_[i_] <= '9')) {
          e = scan_number();
        } else {
          return SyntaxError{"expected value", i_};
        }
    }
    if (e) return e;
    if (on_path && target.empty()) found_end_ = i_;
    return std::nullopt;
  }

  std::optional<SyntaxError> scan_literal(std::string_view word) {
    for (char c : word) {
      if (at_end()) return SyntaxError{"EOF while parsing a value", i_};
      if (s_[i_] != c) return SyntaxError{"expected ident", i_};
      ++i_;
    }
    return std::nullopt;
  }

  bool digit() const { return !at_end() && s_[i_] >= '0' && s_[i_] <= '9'; }

  std::optional<SyntaxError> scan_number() {
    const std::size_t start = i_;
    if (auto e = scan_number_grammar()) return e;
    // Beyond the f64 range the tree cannot hold the number; below it the
    // number reads as zero.
    double value = 0;
    const auto r = std::from_chars(s_.data() + start, s_.data() + i_, value);
    if (r.ec == std::errc::result_out_of_range && decimal_magnitude(s_.substr(start, i_ - start)) >= 0) {
      return SyntaxError{"number out of range", i_ - 1};
    }
    return std::nullopt;
  }

  // Power of ten of the first significant digit of a number in JSON
  // grammar (0 for 1..9.99, 2 for 100, -1 for 0.5); very small for zero.
  static long decimal_magnitude(std::string_view n) {
    if (!n.empty() && n.front() == '-') n.remove_prefix(1);
    const std::size_t e = n.find_first_of("eE");
    long exponent = 0;
    if (e != std::string_view::npos) {
      std::string_view x = n.substr(e + 1);
      bool negative = false;
      if (!x.empty() && (x.front() == '+' || x.front() == '-')) {
        negative = x.front() == '-';
        x.remove_prefix(1);
      }
      for (char c : x) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000L);
      if (negative) exponent = -exponent;
      n = n.substr(0, e);
    }
    const std::size_t dot = n.find('.');
    const std::string_view int_part = n.substr(0, dot);
    const std::size_t first = int_part.find_first_not_of('0');
    if (first != std::string_view::npos) return static_cast<long>(int_part.size() - first - 1) + exponent;
    if (dot == std::string_view::npos) return std::numeric_limits<long>::min() / 2;
    const std::string_view frac = n.substr(dot + 1);
    const std::size_t nz = frac.find_first_not_of('0');
    if (nz == std::string_view::npos) return std::numeric_limits<long>::min() / 2;
    return -static_cast<long>(nz + 1) + exponent;
  }

  std::optional<SyntaxError> scan_number_grammar() {
    if (s_[i_] == '-') ++i_;
    if (!digit()) return SyntaxError{"invalid number", i_};
    if (s_[i_] == '0') {
      ++i_;
      if (digit()) return SyntaxError{"invalid number", i_};
    } else {
      while (digit()) ++i_;
    }
    if (!at_end() && s_[i_] == '.') {
      ++i_;
      if (!digit()) return SyntaxError{"invalid number", i_};
      while (digit()) ++i_;
    }
    if (!at_end() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (!at_end() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!digit()) return SyntaxError{"invalid number", i_};
      while (digit()) ++i_;
    }
    return std::nullopt;
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  std::optional<SyntaxError> scan_hex4(unsigned& out) {
    out = 0;
    for (int k = 0; k < 4; ++k) {
      if (at_end()) return SyntaxError{"EOF while parsing a string", i_};
      const int h = hex(s_[i_]);
      if (h < 0) return SyntaxError{"invalid escape", i_};
      out = out << 4 | static_cast<unsigned>(h);
      ++i_;
    }
    return std::nullopt;
  }

  // Scans a string; when `decoded` is given, also decodes it (for keys).
  std::optional<SyntaxError> scan_string(std::string* decoded) {
    ++i_;  // opening quote
    while (true) {
      if (at_end()) return SyntaxError{"EOF while parsing a string", i_};
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return std::nullopt;
      }
      if (c < 0x20) return SyntaxError{"control character (\\u0000-\\u001F) found while parsing a string", i_};
      if (c == '\\') {
        ++i_;
        if (at_end()) return SyntaxError{"EOF while parsing a string", i_};
        const char esc = s_[i_];
        ++i_;
        char simple = 0;
        switch (esc) {
          case '"': simple = '"'; break;
          case '\\': simple = '\\'; break;
          case '/': simple = '/'; break;
          case 'b': simple = '\b'; break;
          case 'f': simple = '\f'; break;
          case 'n': simple = '\n'; break;
          case 'r': simple = '\r'; break;
          case 't': simple = '\t'; break;
          case 'u': {
            unsigned cp = 0;
            if (auto e = scan_hex4(cp)) return e;
            if (cp >= 0xDC00 && cp <= 0xDFFF) return SyntaxError{"lone leading surrogate in hex escape", i_ - 1};
            if (cp >= 0xD800 && cp <= 0xDBFF) {
              if (i_ + 1 >= s_.size() || s_[i_] != '\\' || s_[i_ + 1] != 'u') {
                return SyntaxError{"unexpected end of hex escape", i_};
              }
              i_ += 2;
              unsigned low = 0;
              if (auto e = scan_hex4(low)) return e;
              if (low < 0xDC00 || low > 0xDFFF) return SyntaxError{"lone leading surrogate in hex escape", i_ - 1};
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            if (decoded) append_utf8(*decoded, static_cast<char32_t>(cp));
            continue;
          }
          default:
            return SyntaxError{"invalid escape", i_ - 1};
        }
        if (decoded) decoded->push_back(simple);
        continue;
      }
      if (c < 0x80) {
        if (decoded) decoded->push_back(static_cast<char>(c));
        ++i_;
        continue;
      }
      const auto d = decode_utf8(s_, i_);
      if (!d) return SyntaxError{"invalid unicode code point", i_};
      if (decoded) decoded->append(s_.substr(i_, d->length));
      i_ += d->length;
    }
  }

  std::optional<SyntaxError> scan_array(std::size_t depth, std::span<const JsonPathSegment> target,
                                        bool on_path) {
    if (depth >= kJsonMaxDepth) return SyntaxError{"recursion limit exceeded", i_};
    ++i_;
    skip_ws();
    if (at_end()) return SyntaxError{"EOF while parsing a list", i_};
    if (s_[i_] == ']') {
      ++i_;
      return std::nullopt;
    }
    const bool descend = on_path && !target.empty() && std::holds_alternative<std::size_t>(target.front());
    for (std::size_t index = 0;; ++index) {
      const bool match = descend && std::get<std::size_t>(target.front()) == index;
      if (auto e = scan_value(depth + 1, match ? target.subspan(1) : target, match)) return e;
      skip_ws();
      if (at_end()) return SyntaxError{"EOF while parsing a list", i_};
      if (s_[i_] == ']') {
        ++i_;
        return std::nullopt;
      }
      if (s_[i_] != ',') return SyntaxError{"expected `,` or `]`", i_};
      ++i_;
      skip_ws();
      if (!at_end() && s_[i_] == ']') return SyntaxError{"trailing comma", i_};
    }
  }

  std::optional<SyntaxError> scan_object(std::size_t depth, std::span<const JsonPathSegment> target,
                                         bool on_path) {
    if (depth >= kJsonMaxDepth) return SyntaxError{"recursion limit exceeded", i_};
    ++i_;
    skip_ws();
    if (at_end()) return SyntaxError{"EOF while parsing an object", i_};
    if (s_[i_] == '}') {
      ++i_;
      return std::nullopt;
    }
    const bool descend = on_path && !target.empty() && std::holds_alternative<std::string>(target.front());
    std::string key;
    while (true) {
      if (at_end()) return SyntaxError{"EOF while parsing an object", i_};
      if (s_[i_] != '"') return SyntaxError{"key must be a string", i_};
      key.clear();
      if (auto e = scan_string(descend ? &key : nullptr)) return e;
      skip_ws();
      if (at_end()) return SyntaxError{"EOF while parsing an object", i_};
      if (s_[i_] != ':') return SyntaxError{"expected `:`", i_};
      ++i_;
      skip_ws();
      const bool match = descend && std::get<std::string>(target.front()) == key;
      if (match) found_end_.reset();  // a later repeat of the key replaces the earlier value
      if (auto e = scan_value(depth + 1, match ? target.subspan(1) : target, match)) return e;
      skip_ws();
      if (at_end()) return SyntaxError{"EOF while parsing an object", i_};
      if (s_[i_] == '}') {
        ++i_;
        return std::nullopt;
      }
      if (s_[i_] != ',') return SyntaxError{"expected `,` or `}`", i_};
      ++i_;
      skip_ws();
      if (!at_end() && s_[i_] == '}') return SyntaxError{"trailing comma", i_};
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::optional<std::size_t> found_end_;
};

JsonError syntax_error(std::string_view text, const SyntaxError& e) {
  JsonError err{e.message, {}, {}};
  err.position = position_of(text, std::min(text.size(), e.offset + 1));
  return err;
}

}  // namespace

tl::expected<void, JsonError> validate_json_text(std::string_view text) {
  Scanner scanner(text);
  if (auto e = scanner.scan_document({})) return tl::unexpected(syntax_error(text, *e));
  return {};
}

namespace {

// nlohmann's own tree builder, except that an unsigned integer literal too
// wide for 64 bits under one of the named keys becomes a wide integer node.
class WideIntegerTreeBuilder {
 public:
  using Builder = nlohmann::detail::json_sax_dom_parser<Json>;

  WideIntegerTreeBuilder(Json& root, std::span<const std::string_view> keys)
      : builder_(root, /*allow_exceptions_=*/false), keys_(keys) {}

  bool null() {
    leave_key();
    return builder_.null();
  }
  bool boolean(bool v) {
    leave_key();
    return builder_.boolean(v);
  }
  bool number_integer(Json::number_integer_t v) {
    leave_key();
    return builder_.number_integer(v);
  }
  bool number_unsigned(Json::number_unsigned_t v) {
    leave_key();
    return builder_.number_unsigned(v);
  }
  // Integer literals beyond 64 bits arrive here, with their text.
  bool number_float(Json::number_float_t v, const Json::string_t& literal) {
    if (leave_key()) {
      if (const auto wide = parse_u128_text(literal)) {
        Json::binary_t node = json_u128_value(*wide).get_binary();
        return builder_.binary(node);
      }
    }
    return builder_.number_float(v, literal);
  }
  bool string(Json::string_t& v) {
    leave_key();
    return builder_.string(v);
  }
  bool binary(Json::binary_t& v) {
    leave_key();
    return builder_.binary(v);
  }
  bool start_object(std::size_t n) {
    leave_key();
    return builder_.start_object(n);
  }
  bool key(Json::string_t& k) {
    wide_ = std::find(keys_.begin(), keys_.end(), k) != keys_.end();
    return builder_.key(k);
  }
  bool end_object() { return builder_.end_object(); }
  bool start_array(std::size_t n) {
    leave_key();
    return builder_.start_array(n);
  }
  bool end_array() { return builder_.end_array(); }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
    return builder_.parse_error(position, token, e);
  }

 private:
  // Whether the value now starting stands directly under one of the keys;
  // an array's elements do not, whatever key the array stands under.
  bool leave_key() { return std::exchange(wide_, false); }

  Builder builder_;
  std::span<const std::string_view> keys_;
  bool wide_ = false;
};

}  // namespace

tl::expected<Json, JsonError> parse_json(std::string_view text, const JsonParseOptions& options) {
  if (auto ok = validate_json_text(text); !ok) return tl::unexpected(std::move(ok.error()));
  Json doc;
  if (options.wide_integer_keys.empty()) {
    doc = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  } else {
    WideIntegerTreeBuilder builder(doc, options.wide_integer_keys);
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) doc = Json(Json::value_t::discarded);
  }
  if (doc.is_discarded()) {
    // Not reached for text the scanner accepted; kept as a value, not a crash.
    return tl::unexpected(JsonError{"invalid JSON text", position_of(text, text.size()), {}});
  }
  return doc;
}

std::optional<JsonError> parse_json_and_visit(std::string_view text, FunctionRef<void(const Json&)> visit) {
  auto doc = parse_json(text);
  if (!doc) return std::move(doc.error());
  visit(*doc);
  return std::nullopt;
}

std::optional<JsonPosition> locate_json_value_end(std::string_view text,
                                                  std::span<const JsonPathSegment> path) {
  Scanner scanner(text);
  if (scanner.scan_document(path)) return std::nullopt;
  const auto end = scanner.found_end();
  if (!end) return std::nullopt;
  return position_of(text, *end);
}

JsonError with_json_text_position(JsonError error, std::string_view text) {
  if (!error.position) {
    error.position = locate_json_value_end(text, error.path);
  }
  return error;
}

}  // namespace quorble::core
