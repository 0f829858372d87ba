#include "core/components/content/path_data.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/json_parse.h"
#include "core/base/text.h"

namespace quorble::core {

namespace {

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// ---- JSON segment list ---------------------------------------------------------

std::optional<PathSegment> read_array_segment(const nlohmann::json& e) {
  if (e.empty() || !e[0].is_string()) return std::nullopt;
  const std::string& letter = e[0].get_ref<const std::string&>();
  if (letter.size() != 1) return std::nullopt;
  auto point = [&](std::size_t i) -> std::optional<Vec2> {
    if (i >= e.size()) return std::nullopt;
    return parse_vec2_json(e[i]);
  };
  switch (ascii_upper(letter[0])) {
    case 'M':
      if (auto p = point(1)) return PathSegment::move_to(*p);
      return std::nullopt;
    case 'L':
      if (auto p = point(1)) return PathSegment::line_to(*p);
      return std::nullopt;
    case 'Q': {
      auto c = point(1), p = point(2);
      if (c && p) return PathSegment::quad_to(*c, *p);
      return std::nullopt;
    }
    case 'C': {
      auto c1 = point(1), c2 = point(2), p = point(3);
      if (c1 && c2 && p) return PathSegment::cubic_to(*c1, *c2, *p);
      return std::nullopt;
    }
    case 'Z': return PathSegment::close();
    default: return std::nullopt;
  }
}

std::optional<PathSegment> read_object_segment(const nlohmann::json& e) {
  auto type_it = e.find("type");
  if (type_it == e.end() || !type_it->is_string()) return std::nullopt;
  const std::string type = ascii_upper(type_it->get_ref<const std::string&>());
  auto point = [&](const char* key) -> std::optional<Vec2> {
    auto it = e.find(key);
    if (it == e.end()) return std::nullopt;
    return parse_vec2_json(*it);
  };
  if (type == "M" || type == "MOVETO") {
    if (auto p = point("p")) return PathSegment::move_to(*p);
  } else if (type == "L" || type == "LINETO") {
    if (auto p = point("p")) return PathSegment::line_to(*p);
  } else if (type == "Q" || type == "QUADTO") {
    auto c = point("cp"), p = point("p");
    if (c && p) return PathSegment::quad_to(*c, *p);
  } else if (type == "C" || type == "CUBICTO") {
    auto c1 = point("cp1"), c2 = point("cp2"), p = point("p");
    if (c1 && c2 && p) return PathSegment::cubic_to(*c1, *c2, *p);
  } else if (type == "Z" || type == "CLOSE") {
    return PathSegment::close();
  }
  return std::nullopt;
}

// Nothing when an element does not read (the text then goes to the SVG form).
std::optional<Path> read_json_segments(const nlohmann::json& list) {
  Path path;
  path.segments.reserve(list.size());
  for (const nlohmann::json& e : list) {
    std::optional<PathSegment> s;
    if (e.is_array()) {
      s = read_array_segment(e);
    } else if (e.is_object()) {
      s = read_object_segment(e);
    }
    if (!s) return std::nullopt;
    path.segments.push_back(*s);
  }
  return path;
}

// ---- SVG path data -----------------------------------------------------------------

struct SvgToken {
  bool is_command = false;
  char command = 0;
  float number = 0.0f;
};

// The text between the quotes of the first d="..." (or d='...') of an
// element; the whole text when it is not an element or has no such attribute.
std::string_view svg_data_text(std::string_view text) {
  if (text.find('<') == std::string_view::npos || text.find("path") == std::string_view::npos)
    return text;
  for (std::string_view opener : {std::string_view("d=\""), std::string_view("d='")}) {
    const std::size_t at = text.find(opener);
    if (at == std::string_view::npos) continue;
    const std::size_t begin = at + opener.size();
    const std::size_t end = text.find(opener.back(), begin);
    if (end == std::string_view::npos) continue;
    return text.substr(begin, end - begin);
  }
  return text;
}

// A decimal number as f32: optional sign, digits with an optional fraction,
// optional exponent. Beyond the f32 range it is an infinity, below it zero.
std::optional<float> read_decimal_f32(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // from_chars would also take "inf" and "nan"; a number here is built from
  // digits, points and exponent characters only, and must start with one of
  // the first two.
  if (s.empty() || !(is_digit(s.front()) || s.front() == '.')) return std::nullopt;
  float value = 0.0f;
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, value, std::chars_format::general);
  if (r.ptr != end) return std::nullopt;
  if (r.ec == std::errc::result_out_of_range) {
    // Decide overflow from underflow by the magnitude in f64, or by the
    // exponent's sign when even f64 cannot hold it.
    double wide = 0.0;
    auto rw = std::from_chars(s.data(), end, wide, std::chars_format::general);
    bool overflow;
    if (rw.ec == std::errc()) {
      overflow = std::fabs(wide) >= 1.0;
    } else {
      const std::size_t e = s.find_first_of("eE");
      overflow = !(e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-');
    }
    value = overflow ? std::numeric_limits<float>::infinity() : 0.0f;
  } else if (r.ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::vector<SvgToken> tokenize_svg(std::string_view text) {
  std::vector<SvgToken> tokens;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (is_ascii_letter(c)) {
      tokens.push_back({true, c, 0.0f});
      ++i;
    } else if (c == '+' || c == '-' || c == '.' || is_digit(c)) {
      const std::size_t begin = i++;
      while (i < n) {
        const char d = text[i];
        if (is_digit(d) || d == '.') {
          ++i;
        } else if ((d == 'e' || d == 'E') && i + 1 < n) {
          ++i;
          if (text[i] == '+' || text[i] == '-') ++i;
        } else {
          break;
        }
      }
      if (auto v = read_decimal_f32(text.substr(begin, i - begin))) tokens.push_back({false, 0, *v});
    } else {
      ++i;  // separators: white space, commas and anything else
    }
  }
  return tokens;
}

Path interpret_svg(const std::vector<SvgToken>& tokens) {
  Path path;
  char command = 'M';
  Vec2 current{0.0f, 0.0f};
  Vec2 subpath_start{0.0f, 0.0f};
  const std::size_t n = tokens.size();
  std::size_t i = 0;
  // Whether `count` numbers follow from i.
  auto numbers_ahead = [&](std::size_t count) {
    if (i + count > n) return false;
    for (std::size_t k = 0; k < count; ++k)
      if (tokens[i + k].is_command) return false;
    return true;
  };
  auto num = [&](std::size_t k) { return tokens[i + k].number; };
  auto skip_numbers = [&] {
    while (i < n && !tokens[i].is_command) ++i;
  };

  while (i < n) {
    if (tokens[i].is_command) {
      command = tokens[i].command;
      ++i;
    }
    const bool relative = command >= 'a' && command <= 'z';
    auto at = [&](float x, float y) {
      return relative ? Vec2{current.x + x, current.y + y} : Vec2{x, y};
    };
    switch (ascii_upper(command)) {
      case 'M': {
        if (!numbers_ahead(2)) return path;
        const Vec2 p = at(num(0), num(1));
        i += 2;
        path.segments.push_back(PathSegment::move_to(p));
        current = subpath_start = p;
        while (numbers_ahead(2)) {
          const Vec2 q = at(num(0), num(1));
          i += 2;
          path.segments.push_back(PathSegment::line_to(q));
          current = q;
        }
        break;
      }
      case 'L':
        while (numbers_ahead(2)) {
          const Vec2 p = at(num(0), num(1));
          i += 2;
          path.segments.push_back(PathSegment::line_to(p));
          current = p;
        }
        break;
      case 'H':
        while (numbers_ahead(1)) {
          const Vec2 p{relative ? current.x + num(0) : num(0), current.y};
          i += 1;
          path.segments.push_back(PathSegment::line_to(p));
          current = p;
        }
        break;
      case 'V':
        while (numbers_ahead(1)) {
          const Vec2 p{current.x, relative ? current.y + num(0) : num(0)};
          i += 1;
          path.segments.push_back(PathSegment::line_to(p));
          current = p;
        }
        break;
      case 'Q':
        while (numbers_ahead(4)) {
          const Vec2 c = at(num(0), num(1));
          const Vec2 p = at(num(2), num(3));
          i += 4;
          path.segments.push_back(PathSegment::quad_to(c, p));
          current = p;
        }
        break;
      case 'C':
        while (numbers_ahead(6)) {
          const Vec2 c1 = at(num(0), num(1));
          const Vec2 c2 = at(num(2), num(3));
          const Vec2 p = at(num(4), num(5));
          i += 6;
          path.segments.push_back(PathSegment::cubic_to(c1, c2, p));
          current = p;
        }
        break;
      case 'Z':
        path.segments.push_back(PathSegment::close());
        current = subpath_start;
        break;
      default:
        // Smooth curves (S, T) and arcs (A) are not drawn; their numbers go.
        break;
    }
    skip_numbers();
  }
  return path;
}

}  // namespace

std::optional<Vec2> parse_vec2_json(const nlohmann::json& value) {
  if (value.is_object()) {
    auto x = value.find("x");
    auto y = value.find("y");
    if (x == value.end() || y == value.end() || !x->is_number() || !y->is_number())
      return std::nullopt;
    return Vec2{x->get<float>(), y->get<float>()};
  }
  if (value.is_array() && value.size() >= 2 && value[0].is_number() && value[1].is_number())
    return Vec2{value[0].get<float>(), value[1].get<float>()};
  return std::nullopt;
}

Path parse_path_data(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return {};
  if (trimmed.front() == '[') {
    auto parsed = parse_json(trimmed);
    if (parsed && parsed->is_array()) {
      if (parsed->empty()) return {};
      if (auto path = read_json_segments(*parsed)) return std::move(*path);
    }
  }
  return interpret_svg(tokenize_svg(svg_data_text(trimmed)));
}

}  // namespace quorble::core
