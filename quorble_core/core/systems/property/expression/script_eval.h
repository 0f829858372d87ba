#pragma once

// The script form of the language: several statements separated by line
// breaks or semicolons, assignments to variables and to parts of them, array
// and object literals, path constructors, and a final expression whose value
// is the result. Everything is evaluated over JSON values; nothing of a
// script is cached and nothing outlives one run.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/systems/property/expression/scalar_eval.h"
#include "core/systems/property/expression/value.h"

namespace quorble::core::expression {

// The variables of one script run (names are case-sensitive).
using ScriptVariables = std::map<std::string, Json, std::less<>>;

// Limits of the values a script builds. Scripts come from project files, so
// a value doubled statement after statement (by a literal or an operator),
// or nested one level per statement, ends in an error instead of exhausting
// memory or the stack (copies of values recurse once per level). Every value
// an evaluation produces is checked: parts (every element, member and
// number), nesting and text bytes (strings and object keys).
inline constexpr std::size_t kMaxScriptValueNodes = 100000;
inline constexpr int kMaxScriptValueDepth = 128;
inline constexpr std::size_t kMaxScriptTextBytes = std::size_t{1} << 20;
// What the evaluation of one property's expression may produce in all,
// summed over every value its scripts build or copy, so that a script
// copying a large value statement after statement also ends in an error,
// in bounded time and memory.
inline constexpr std::size_t kMaxScriptBuiltParts = 20 * kMaxScriptValueNodes;
inline constexpr std::size_t kMaxScriptBuiltTextBytes = 16 * kMaxScriptTextBytes;

inline constexpr std::string_view kValueTooLargeError = "Script value is too large";
inline constexpr std::string_view kValueTooDeepError = "Script value is nested too deeply";
inline constexpr std::string_view kTextTooLongError = "Script text is too long";
inline constexpr std::string_view kBuiltTooMuchError = "Script builds too much data";

// The count of what scripts produce while one property's expression is
// evaluated. The engine opens one per property and gives the enclosing count
// back when it ends, so a property that a script reads gets the same value
// whatever the reader built before; script evaluation outside any scope
// opens a count of its own.
class ScriptBuildScope {
 public:
  ScriptBuildScope() noexcept;
  ~ScriptBuildScope();
  ScriptBuildScope(const ScriptBuildScope&) = delete;
  ScriptBuildScope& operator=(const ScriptBuildScope&) = delete;

 private:
  // The enclosing count.
  int open_;
  std::size_t parts_;
  std::size_t text_bytes_;
};

// Not a script (nothing), the script's value, or its first error. `base` is
// the property's own value before the expression, bound to `value`.
Attempt<Json> try_eval_python_like_script(std::string_view text, const Frame& frame, Json base);

// One expression text to a value; reads `vars` and never writes them.
Result<Json> eval_script_value(std::string_view text, const ScriptVariables& vars, const Frame& frame);

// ---- posterizeTime -------------------------------------------------------------
// The whole text is one posterizeTime(fps, value) call (also spelled
// posterizetime): nothing when it is not.
Attempt<Json> try_eval_posterize_time_top_level(std::string_view text, const Frame& frame);
Result<Json> eval_posterize_time_call(std::string_view args, const ScriptVariables& vars, const Frame& frame);
// `value` (the own keyframed value at the time) and, when that is an
// object, each of its entries by its key.
ScriptVariables build_posterize_value_vars(const EvaluationContext& ctx, EntityId entity, std::string_view name,
                                           double time);

// ---- layer objects -------------------------------------------------------------
// Layer("A"), Layer("A").position.x, LayerIndex(2).rect.center: the layer as
// an object and its members, falling back to reading a property of the
// layer. Nothing when the text is no layer reference.
Attempt<Json> try_eval_script_layer_object_reference(std::string_view text, const EvaluationContext& ctx,
                                                     EntityId current, std::string_view current_name,
                                                     double time);
Json make_layer_transform_object(const EvaluationContext& ctx, EntityId layer, double time);
// The evaluated text of the layer's text property of that name; nothing
// when the layer has none.
std::optional<std::string> evaluate_string_layer_property_reference(const EvaluationContext& ctx, EntityId layer,
                                                                    std::string_view name, double time);

}  // namespace quorble::core::expression
