#include "core/systems/property/expression/string_eval.h"

#include <nlohmann/json.hpp>

#include "core/property/address.h"
#include "core/systems/property/expression/depth_guard.h"
#include "core/systems/property/expression/parse.h"
#include "core/systems/property/expression/script_eval.h"
#include "core/systems/property/expression/script_values.h"

namespace quorble::core::expression {
namespace {

Result<std::string> to_text(Json value, std::string_view name) {
  if (name == "path_data") {
    auto normalized = normalize_path_script_value(std::move(value));
    if (!normalized) return fail(std::move(normalized.error()));
    value = std::move(*normalized);
  }
  return json_value_to_string(value);
}

// The last '+' outside quotes at parenthesis depth zero (brackets and
// braces do not count here).
std::optional<std::size_t> last_concatenation(std::string_view text) {
  QuoteState quotes;
  int depth = 0;
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!quotes.step(c)) continue;
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (c == '+' && depth == 0) {
      found = i;
    }
  }
  return found;
}

void string_eval_replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t next = s.find(from, at);
    if (next == std::string::npos) break;
    out.append(s, at, next - at);
    out += to;
    at = next + from.size();
  }
  out.append(s, at, std::string::npos);
  s = std::move(out);
}

}  // namespace

Result<std::string> evaluate_string_expression_impl(std::string_view text, const Frame& frame,
                                                    std::string_view base) {
  DepthGuard guard;
  if (guard.exceeded()) return fail(std::string(kNestingError));
  std::string_view raw = text;
  std::string_view t = trim(text);
  if (t.empty()) return fail("Empty expression");
  if (max_bracket_depth(t) > kMaxNestingDepth) return fail(std::string(kNestingError));
  while (true) {
    if (auto script = try_eval_python_like_script(raw, frame, Json(std::string(base)))) {
      if (!*script) return fail(std::move(script->error()));
      return to_text(std::move(**script), frame.name);
    }
    if (auto object = try_eval_script_layer_object_reference(t, frame.ctx, frame.entity, frame.name, frame.time)) {
      if (!*object) return fail(std::move(object->error()));
      return to_text(std::move(**object), frame.name);
    }
    if (t == "value") return std::string(base);
    if (const auto plus = last_concatenation(t)) {
      auto left = eval_string_or_number(t.substr(0, *plus), frame, base);
      if (!left) return left;
      auto right = eval_string_or_number(t.substr(*plus + 1), frame, base);
      if (!right) return right;
      // A chain of `value + value + ...` over a long base would otherwise
      // grow with the product of the two lengths.
      if (left->size() + right->size() > kMaxScriptTextBytes) return fail(std::string(kTextTooLongError));
      return *left + *right;
    }
    if (t.size() >= 2 && (t.front() == '\'' || t.front() == '"') && t.back() == t.front()) {
      std::string inner(t.substr(1, t.size() - 2));
      string_eval_replace_all(inner, t.front() == '\'' ? "\\'" : "\\\"", t.front() == '\'' ? "'" : "\"");
      string_eval_replace_all(inner, "\\\\", "\\");
      return inner;
    }
    if (enclosed_in_parentheses(t, false)) {
      t = trim(t.substr(1, t.size() - 2));
      if (t.empty()) return fail("Empty expression");
      raw = t;
      continue;
    }
    break;
  }
  if (const auto reference = resolve_property_reference(t, frame.ctx, frame.entity, frame.time);
      reference && reference->first == frame.entity) {
    const std::string stack = expression_path_to_stack_name(frame.entity, reference->second, std::nullopt);
    if (auto value = evaluate_string_layer_property_reference(frame.ctx, frame.entity, stack, frame.time)) {
      return std::move(*value);
    }
  }
  const auto number = eval_expr(t, frame.with_value(0.0f));
  if (!number) return fail(number.error());
  return number_to_string(*number);
}

Result<std::string> eval_string_or_number(std::string_view text, const Frame& frame, std::string_view base) {
  if (auto as_text = evaluate_string_expression_impl(text, frame, base)) return as_text;
  const auto number = eval_compiled_program(*compiled_scalar_expression(text), frame.with_value(0.0f));
  if (!number) return fail(number.error());
  return number_to_string(*number);
}

}  // namespace quorble::core::expression
