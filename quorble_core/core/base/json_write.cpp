#include "core/base/json_write.h"

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/base/json_u128.h"
#include "core/base/text.h"

namespace quorble::core {

namespace {

// The length of the valid UTF-8 sequence at `p` (a byte of 0x80 or more
// leads it), or 0. The same strict rules as is_valid_utf8, without
// decoding the code point: names and texts are written often.
inline std::size_t utf8_sequence_length(const unsigned char* p, std::size_t left) noexcept {
  const unsigned char b0 = p[0];
  std::size_t len = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (left < len || p[1] < lo || p[1] > hi) return 0;
  for (std::size_t i = 2; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
  }
  return len;
}

}  // namespace

bool append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  // Runs that need no escape (nearly every key and text) are copied whole:
  // a character at a time dominated printing large documents.
  std::size_t run = 0;
  std::size_t i = 0;
  bool as_given = true;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
      if (const std::size_t length = utf8_sequence_length(bytes + i, text.size() - i)) {
        i += length;
        continue;
      }
      // Bytes that are not UTF-8 would make the whole document unreadable;
      // they are written as the replacement character instead.
      out.append(text.data() + run, i - run);
      out += "\xEF\xBF\xBD";
      i += invalid_utf8_subpart_length(text, i);
      run = i;
      as_given = false;
      continue;
    }
    out.append(text.data() + run, i - run);
    run = ++i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0x0F]);
    }
  }
  out.append(text.data() + run, text.size() - run);
  out.push_back('"');
  return as_given;
}

void JsonWriter::newline_indent() {
  // One append of a prepared line break and indentation.
  static constexpr std::size_t kPrepared = 64;
  static const std::string kIndent = '\n' + std::string(kPrepared * 2, ' ');
  std::size_t spaces = levels_.size() * 2;
  const std::size_t first = spaces < kPrepared * 2 ? spaces : kPrepared * 2;
  out_.append(kIndent.data(), first + 1);
  spaces -= first;
  if (spaces > 0) out_.append(spaces, ' ');
}

void JsonWriter::grow() {
  // Documents run to tens of megabytes. Growing a string copies it into
  // fresh memory each time, and faulting that memory in 4 KiB pages cost
  // more than writing the text; the kernel is asked for big pages for a
  // large buffer before the text is copied in.
  constexpr std::size_t kLarge = std::size_t{8} << 20;
  constexpr std::size_t kPage = std::size_t{4} << 10;
  const std::size_t want = std::max<std::size_t>(out_.capacity() * 2, 64 << 10);
  std::string next;
  next.reserve(want);
  if (want >= kLarge) {
    const auto begin = reinterpret_cast<std::uintptr_t>(next.data());
    const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t last = (begin + want) & ~(kPage - 1);
    if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
  next.append(out_);
  out_ = std::move(next);
}

void JsonWriter::before_value() {
  keep_room();
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) out_.push_back(',');
  level.empty = false;
  if (style_ == JsonStyle::Pretty) newline_indent();
}

void JsonWriter::key(std::string_view k) {
  keep_room();
  // Misuse (a key outside an object) must not touch memory it does not own.
  if (levels_.empty() || !levels_.back().is_object) return;
  Level& level = levels_.back();
  if (!level.empty) out_.push_back(',');
  level.empty = false;
  if (style_ == JsonStyle::Pretty) newline_indent();
  if (!append_json_string(out_, k)) replaced_invalid_text_ = true;
  out_ += style_ == JsonStyle::Pretty ? ": " : ":";
  after_key_ = true;
}

void JsonWriter::begin_object() {
  before_value();
  out_.push_back('{');
  levels_.push_back(Level{true});
}

void JsonWriter::end_object() {
  if (levels_.empty()) return;
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  if (style_ == JsonStyle::Pretty && !empty) newline_indent();
  out_.push_back('}');
}

void JsonWriter::begin_array() {
  before_value();
  out_.push_back('[');
  levels_.push_back(Level{false});
}

void JsonWriter::end_array() {
  if (levels_.empty()) return;
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  if (style_ == JsonStyle::Pretty && !empty) newline_indent();
  out_.push_back(']');
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

void JsonWriter::boolean(bool v) {
  before_value();
  out_ += v ? "true" : "false";
}

namespace {

// Shortest round-trip text; a whole number in positional form keeps a ".0"
// so the text reads back as a float, and where the exponent form is shorter
// it is used without "+" or leading zeros ("1e+21" -> "1e21", "1.5e-07" ->
// "1.5e-7").
template <class F>
void append_float(std::string& out, F v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  const std::size_t e = s.find('e');
  if (e == std::string_view::npos) {
    out += s;
    if (s.find('.') == std::string_view::npos) out += ".0";
    return;
  }
  std::string_view mantissa = s.substr(0, e);
  std::string_view exponent = s.substr(e + 1);
  out += mantissa;
  out.push_back('e');
  if (exponent.front() == '+') {
    exponent.remove_prefix(1);
  } else if (exponent.front() == '-') {
    out.push_back('-');
    exponent.remove_prefix(1);
  }
  // to_chars pads the exponent to two digits ("e-07").
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  out += exponent;
}

}  // namespace

void JsonWriter::number_f32(float v) {
  before_value();
  if (!std::isfinite(v)) {
    out_ += "null";
    return;
  }
  append_float(out_, v);
}

void JsonWriter::number_f64(double v) {
  before_value();
  if (!std::isfinite(v)) {
    out_ += "null";
    return;
  }
  append_float(out_, v);
}

void JsonWriter::number_u64(std::uint64_t v) {
  before_value();
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void JsonWriter::number_i64(std::int64_t v) {
  before_value();
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void JsonWriter::string(std::string_view v) {
  before_value();
  if (!append_json_string(out_, v)) replaced_invalid_text_ = true;
}

void JsonWriter::raw_value(std::string_view json_text) {
  before_value();
  out_ += json_text;
}

namespace {

void write_value(JsonWriter& w, const nlohmann::json& v, std::size_t depth) {
  // Trees built by parse_json are at most 128 deep; a deeper tree built in
  // code is cut off rather than exhausting the stack.
  constexpr std::size_t kMaxDepth = 512;
  switch (v.type()) {
    case nlohmann::json::value_t::object:
      if (depth >= kMaxDepth) return w.null();
      w.begin_object();
      for (auto it = v.begin(); it != v.end(); ++it) {
        w.key(it.key());
        write_value(w, it.value(), depth + 1);
      }
      w.end_object();
      break;
    case nlohmann::json::value_t::array:
      if (depth >= kMaxDepth) return w.null();
      w.begin_array();
      for (const auto& e : v) write_value(w, e, depth + 1);
      w.end_array();
      break;
    case nlohmann::json::value_t::string:
      w.string(v.get_ref<const std::string&>());
      break;
    case nlohmann::json::value_t::boolean:
      w.boolean(v.get<bool>());
      break;
    case nlohmann::json::value_t::number_unsigned:
      w.number_u64(v.get<std::uint64_t>());
      break;
    case nlohmann::json::value_t::number_integer:
      w.number_i64(v.get<std::int64_t>());
      break;
    case nlohmann::json::value_t::number_float:
      w.number_f64(v.get<double>());
      break;
    case nlohmann::json::value_t::binary:
      if (const auto digits = json_wide_integer_digits(v)) {
        w.raw_value(*digits);
      } else {
        w.null();
      }
      break;
    default:
      w.null();
      break;
  }
}

}  // namespace

void write_json_value(JsonWriter& writer, const nlohmann::json& value) { write_value(writer, value, 0); }

std::string json_to_text(const nlohmann::json& value, JsonStyle style) {
  JsonWriter w(style);
  write_json_value(w, value);
  return std::move(w).take();
}

}  // namespace quorble::core
