#include "core/systems/property/expression/parse.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <unicode/uchar.h>

#include "core/base/text.h"

namespace quorble::core::expression {
namespace {

bool parse_is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

bool is_ascii_word(char c) noexcept {
  return parse_is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool equals_ignore_case(std::string_view a, std::string_view b) noexcept {
  return ascii_equal_ignore_case(a, b);
}

// After one of these a '+' or '-' cannot be a binary operator.
bool is_sign_context(char c) noexcept {
  return c == '%' || c == '(' || c == '*' || c == '+' || c == '-' || c == '/';
}

// The 'e' or 'E' at `e` ends the mantissa of a number literal: digits or
// points right before it that do not continue a name.
bool is_literal_exponent(std::string_view text, std::size_t e) noexcept {
  if (e == 0) return false;
  std::size_t start = e;
  bool digit = false;
  while (start > 0 && (parse_is_digit(text[start - 1]) || text[start - 1] == '.')) {
    digit = digit || parse_is_digit(text[start - 1]);
    --start;
  }
  if (!digit) return false;
  return start == 0 || !is_ascii_word(text[start - 1]);
}

}  // namespace

std::string_view trim(std::string_view text) noexcept { return trim_white_space(text); }

std::optional<float> parse_f32_literal(std::string_view text) noexcept {
  if (text.empty()) return std::nullopt;
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  const std::string_view body = text.substr(i);
  if (equals_ignore_case(body, "inf") || equals_ignore_case(body, "infinity")) {
    return negative ? -std::numeric_limits<float>::infinity()
                    : std::numeric_limits<float>::infinity();
  }
  if (equals_ignore_case(body, "nan")) return std::numeric_limits<float>::quiet_NaN();
  std::size_t j = i;
  std::size_t int_digits = 0;
  while (j < text.size() && parse_is_digit(text[j])) ++j, ++int_digits;
  std::size_t frac_digits = 0;
  if (j < text.size() && text[j] == '.') {
    ++j;
    while (j < text.size() && parse_is_digit(text[j])) ++j, ++frac_digits;
  }
  if (int_digits == 0 && frac_digits == 0) return std::nullopt;
  bool negative_exponent = false;
  if (j < text.size() && (text[j] == 'e' || text[j] == 'E')) {
    ++j;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative_exponent = text[j++] == '-';
    std::size_t exp_digits = 0;
    while (j < text.size() && parse_is_digit(text[j])) ++j, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (j != text.size()) return std::nullopt;

  // from_chars takes no '+' and rounds correctly; out of range it reports
  // instead of giving the infinity or zero the literal stands for.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  const char* last = text.data() + text.size();
  float value = 0.0f;
  const auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    double wide = 0.0;
    const auto wide_result = std::from_chars(first, last, wide, std::chars_format::general);
    // Out of range even for f64 ("1e999"): the exponent's sign tells which
    // end of the range the literal lies beyond.
    const bool huge = wide_result.ec == std::errc::result_out_of_range ? !negative_exponent
                                                                       : std::fabs(wide) >= 1.0;
    const float magnitude = huge ? std::numeric_limits<float>::infinity() : 0.0f;
    return negative ? -magnitude : magnitude;
  }
  if (result.ec != std::errc{} || result.ptr != last) return std::nullopt;
  return value;
}

bool is_alphabetic(char32_t c) noexcept {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

bool is_numeric(char32_t c) noexcept {
  if (c < 0x80) return c >= '0' && c <= '9';
  const std::int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::optional<OperatorAt> find_top_level_operator_group_rev(std::string_view text,
                                                            std::string_view operators) noexcept {
  TopLevelScanner scanner;
  std::optional<OperatorAt> last;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!scanner.step(c) || operators.find(c) == std::string_view::npos) continue;
    if (c == '+' || c == '-') {
      if (i == 0) continue;
      if ((text[i - 1] == 'e' || text[i - 1] == 'E') && is_literal_exponent(text, i - 1)) continue;
      // The previous character that is not white space decides: after an
      // operator or an opening parenthesis the sign belongs to the operand.
      const std::string_view before = trim_white_space_end(text.substr(0, i));
      if (before.empty() || is_sign_context(before.back())) continue;
    }
    last = OperatorAt{i, c};
  }
  return last;
}

std::optional<CallParts> parse_function_call(std::string_view text, std::string_view name) noexcept {
  if (text.size() <= name.size() || !text.starts_with(name) || text[name.size()] != '(') {
    return std::nullopt;
  }
  const std::size_t open = name.size();
  QuoteState quotes;
  int depth = 1;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (!quotes.step(c)) continue;
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth == 1) return CallParts{text.substr(open + 1, i - open - 1), text.substr(i + 1)};
      --depth;
    }
  }
  return std::nullopt;
}

std::optional<CompleteCall> parse_complete_function_call(std::string_view text) noexcept {
  const std::size_t open = text.find('(');
  if (open == std::string_view::npos || open == 0) return std::nullopt;
  const std::string_view name = text.substr(0, open);
  bool first = true;
  for (auto it = Utf8View(name).begin(); it != Utf8View(name).end(); ++it) {
    const char32_t c = *it;
    if (first && is_numeric(c)) return std::nullopt;
    if (c != U'_' && !is_alphabetic(c) && !is_numeric(c)) return std::nullopt;
    first = false;
  }
  const auto call = parse_function_call(text, name);
  if (!call || !trim(call->rest).empty()) return std::nullopt;
  return CompleteCall{name, call->args};
}

std::vector<std::string_view> split_function_args(std::string_view text) {
  std::vector<std::string_view> out;
  TopLevelScanner scanner;
  std::size_t start = 0;
  auto push = [&](std::size_t end) {
    const std::string_view piece = trim(text.substr(start, end - start));
    if (!piece.empty()) out.push_back(piece);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (scanner.step(text[i]) && text[i] == ',') {
      push(i);
      start = i + 1;
    }
  }
  push(text.size());
  return out;
}

bool enclosed_in_parentheses(std::string_view text, bool count_quotes) noexcept {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
  QuoteState quotes;
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!count_quotes && !quotes.step(c)) continue;
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
      if (depth < 0) return false;
      if (depth == 0 && i + 1 != text.size()) return false;
    }
  }
  return depth == 0 && !quotes.in_quote();
}

bool starts_layer_reference(std::string_view text) noexcept {
  return text.starts_with("Layer(") || text.starts_with("LayerIndex(") ||
         text.starts_with("LayerFixed(");
}

}  // namespace quorble::core::expression
