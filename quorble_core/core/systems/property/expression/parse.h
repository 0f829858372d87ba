#pragma once

// Text scanning of the expression language: number literals, function calls,
// argument lists and the rightmost top-level operator. Every syntax
// character of the language is ASCII and UTF-8 never puts an ASCII byte
// inside a multi-byte sequence, so the scanners walk bytes; positions are
// byte offsets. All results are slices of the text passed in.

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace quorble::core::expression {

// How deeply expressions may nest (parentheses, operator chains, calls,
// literals). Texts come from project files and scripts, so recursion over
// them is bounded: the compiler stops compiling below this depth and the
// evaluators answer kNestingError.
inline constexpr int kMaxNestingDepth = 256;
inline constexpr std::string_view kNestingError = "Expression is nested too deeply";

std::string_view trim(std::string_view text) noexcept;

// A complete f32 literal: optional sign, digits with optional fraction or a
// fraction alone, optional exponent; or inf, infinity, nan in any case.
// The nearest f32 (overflow gives an infinity, underflow a zero).
std::optional<float> parse_f32_literal(std::string_view text) noexcept;

// Unicode Alphabetic, or Numeric (general categories Nd, Nl, No).
bool is_alphabetic(char32_t c) noexcept;
bool is_numeric(char32_t c) noexcept;

// A byte scanner's quote state: a single or double quote opens a quote,
// inside it a backslash makes the next byte literal and the opening quote
// closes it. `step` answers whether the byte lies outside quotes and is not
// itself a quote character.
class QuoteState {
 public:
  bool step(char c) noexcept {
    if (quote_ != 0) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == quote_) {
        quote_ = 0;
      }
      return false;
    }
    if (c == '"' || c == '\'') {
      quote_ = c;
      return false;
    }
    return true;
  }
  bool in_quote() const noexcept { return quote_ != 0; }

 private:
  char quote_ = 0;
  bool escaped_ = false;
};

// QuoteState plus parenthesis, bracket and brace depths. `step` answers
// whether the byte lies at top level: outside quotes, every depth zero
// (a depth that went below zero is not zero), and not a quote character.
class TopLevelScanner {
 public:
  bool step(char c) noexcept {
    const bool top = !quotes_.in_quote() && paren_ == 0 && bracket_ == 0 && brace_ == 0;
    if (!quotes_.step(c)) return false;
    switch (c) {
      case '(': ++paren_; break;
      case ')': --paren_; break;
      case '[': ++bracket_; break;
      case ']': --bracket_; break;
      case '{': ++brace_; break;
      case '}': --brace_; break;
      default: break;
    }
    return top;
  }

 private:
  QuoteState quotes_;
  int paren_ = 0;
  int bracket_ = 0;
  int brace_ = 0;
};

struct OperatorAt {
  std::size_t position = 0;
  char op = 0;
};

// The rightmost binary operator of the group at parenthesis, bracket and
// brace depth zero outside quotes. A '+' or '-' is a sign, not an operator,
// at the start of the text and after one of % ( * + - / e E when that
// character follows a digit or '.' (the exponent of a number literal).
// White space is skipped when looking back, so in "2 * -3" the '-' is a sign.
std::optional<OperatorAt> find_top_level_operator_group_rev(std::string_view text,
                                                            std::string_view operators) noexcept;

struct CallParts {
  std::string_view args;
  std::string_view rest;
};

// `text` begins with `name` directly followed by '('; the argument text up
// to the matching ')' (quotes respected, only parentheses counted) and the
// text after it.
std::optional<CallParts> parse_function_call(std::string_view text, std::string_view name) noexcept;

struct CompleteCall {
  std::string_view name;
  std::string_view args;
};

// The whole text is one call: a name of '_', alphabetic and numeric
// characters not starting with a numeric one, '(' directly after it, and
// nothing but white space after the matching ')'.
std::optional<CompleteCall> parse_complete_function_call(std::string_view text) noexcept;

// Splits at top-level commas outside quotes; pieces trimmed, empty ones
// dropped.
std::vector<std::string_view> split_function_args(std::string_view text);

// The text begins with '(' and that parenthesis is closed by the last byte.
// `count_quotes`: parentheses inside quotes do not count.
bool enclosed_in_parentheses(std::string_view text, bool count_quotes) noexcept;

// Whether the text starts a layer reference: "Layer(" (at least 6 bytes),
// "LayerIndex(" or "LayerFixed(" (at least 11 bytes).
bool starts_layer_reference(std::string_view text) noexcept;

}  // namespace quorble::core::expression
