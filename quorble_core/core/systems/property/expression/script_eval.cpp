// Scripts: statements, variables, literals and the general evaluation of one
// text to a JSON value.

#include "core/systems/property/expression/script_eval.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/base/json_write.h"
#include "core/composition/layer_reference.h"
#include "core/systems/property/expression/depth_guard.h"
#include "core/systems/property/expression/parse.h"
#include "core/systems/property/expression/script.h"
#include "core/systems/property/expression/script_values.h"

namespace quorble::core::expression {
namespace {

constexpr std::string_view kPathProperty = "path_data";

// Statements end at a top-level line feed or ';'; empty ones are dropped.
std::vector<std::string_view> split_statements(std::string_view text) {
  std::vector<std::string_view> out;
  ScriptScanner scanner;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!scanner.step(c) || (c != '\n' && c != ';')) continue;
    const std::string_view statement = trim(text.substr(start, i - start));
    if (!statement.empty()) out.push_back(statement);
    start = i + 1;
  }
  const std::string_view tail = trim(text.substr(start));
  if (!tail.empty()) out.push_back(tail);
  return out;
}

bool starts_path_constructor(std::string_view s) {
  if (s.size() < 2 || s[1] != '(') return false;
  return s[0] == 'M' || s[0] == 'L' || s[0] == 'Q' || s[0] == 'C' || s[0] == 'Z';
}

bool wrapped(std::string_view s, char open, char close) {
  return !s.empty() && s.front() == open && s.back() == close;
}

struct ValueSize {
  std::size_t parts = 0;
  std::size_t text_bytes = 0;
};

// Counts the parts, levels and text bytes of a value without recursion and
// refuses one past the limits of a single value.
Result<ValueSize> measure_value(const Json& value) {
  std::vector<std::pair<const Json*, int>> todo{{&value, 1}};
  ValueSize size;
  while (!todo.empty()) {
    const auto [at, depth] = todo.back();
    todo.pop_back();
    if (++size.parts > kMaxScriptValueNodes) return fail(std::string(kValueTooLargeError));
    if (depth > kMaxScriptValueDepth) return fail(std::string(kValueTooDeepError));
    if (at->is_string()) {
      size.text_bytes += at->get_ref<const std::string&>().size();
    } else if (at->is_object()) {
      for (auto it = at->begin(); it != at->end(); ++it) {
        size.text_bytes += it.key().size();
        todo.emplace_back(&it.value(), depth + 1);
      }
    } else if (at->is_array()) {
      for (const Json& child : *at) todo.emplace_back(&child, depth + 1);
    }
    if (size.text_bytes > kMaxScriptTextBytes) return fail(std::string(kTextTooLongError));
  }
  return size;
}

// Adds one element's size to a literal being built; refuses the literal as
// soon as it passes the limits, before it grows further.
Result<void> add_element(ValueSize& total, const ValueSize& element, std::size_t key_bytes = 0) {
  total.parts += element.parts;
  total.text_bytes += element.text_bytes + key_bytes;
  if (total.parts > kMaxScriptValueNodes) return fail(std::string(kValueTooLargeError));
  if (total.text_bytes > kMaxScriptTextBytes) return fail(std::string(kTextTooLongError));
  return {};
}

// What the evaluation running on this thread has produced so far: the
// count a ScriptBuildScope opened, or one opened by the outermost script
// evaluation when there is none.
struct BuildCount {
  int open = 0;
  ValueSize spent;
};

BuildCount& build_count() noexcept {
  thread_local BuildCount count;
  return count;
}

class BuildBudget {
 public:
  BuildBudget() noexcept {
    BuildCount& c = build_count();
    if (c.open++ == 0) c.spent = {};
  }
  ~BuildBudget() { --build_count().open; }
  BuildBudget(const BuildBudget&) = delete;
  BuildBudget& operator=(const BuildBudget&) = delete;

  static Result<void> charge(const ValueSize& size) {
    ValueSize& spent = build_count().spent;
    spent.parts += size.parts;
    spent.text_bytes += size.text_bytes;
    if (spent.parts > kMaxScriptBuiltParts || spent.text_bytes > kMaxScriptBuiltTextBytes) {
      return fail(std::string(kBuiltTooMuchError));
    }
    return {};
  }
};

// Checks a value an evaluation produced against the limits and counts it
// against the evaluation's budget.
Result<ValueSize> account(const Json& value) {
  auto size = measure_value(value);
  if (!size) return size;
  if (auto ok = BuildBudget::charge(*size); !ok) return fail(std::move(ok.error()));
  return size;
}

Result<Json> eval_sized(std::string_view raw, const ScriptVariables& vars, const Frame& frame, ValueSize& size);

float base_number(const ScriptVariables& vars, std::string_view name) {
  const auto it = vars.find("value");
  if (it == vars.end()) return 0.0f;
  return json_value_to_f32(it->second, name).value_or(0.0f);
}

Result<Json> eval_items(std::string_view inner, const ScriptVariables& vars, const Frame& frame) {
  Json out = Json::array();
  ValueSize total{1, 0};
  for (std::string_view item : split_function_args(inner)) {
    ValueSize size;
    auto v = eval_sized(item, vars, frame, size);
    if (!v) return v;
    if (auto ok = add_element(total, size); !ok) return fail(std::move(ok.error()));
    out.push_back(std::move(*v));
  }
  return out;
}

std::string_view unwrap_key(std::string_view key) {
  const bool bracket_double = key.size() >= 4 && key.starts_with("[\"") && key.ends_with("\"]");
  const bool bracket_single = key.size() >= 4 && key.starts_with("['") && key.ends_with("']");
  if (bracket_double || bracket_single) return key.substr(2, key.size() - 4);
  if (key.size() >= 2 && (key.front() == '"' || key.front() == '\'') && key.back() == key.front()) {
    return key.substr(1, key.size() - 2);
  }
  return key;
}

bool valid_key(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

Result<Json> eval_object_literal(std::string_view inner, const ScriptVariables& vars, const Frame& frame) {
  const auto items = split_function_args(inner);
  bool keyed = false;
  for (std::string_view item : items) {
    if (split_assignment_statement(item) || split_object_colon_field(item)) keyed = true;
  }
  if (!keyed) return eval_items(inner, vars, frame);
  Json out = Json::object();
  ValueSize total{1, 0};
  for (std::string_view item : items) {
    auto field = split_assignment_statement(item);
    if (!field) field = split_object_colon_field(item);
    if (!field) return fail(fmt::format("Invalid object field: {}", item));
    const std::string_view key = unwrap_key(field->first);
    if (!valid_key(key)) return fail(fmt::format("Invalid object key: {}", key));
    ValueSize size;
    auto v = eval_sized(field->second, vars, frame, size);
    if (!v) return v;
    // A repeated key replaces its value; counting it twice only refuses
    // a little early.
    if (auto ok = add_element(total, size, key.size()); !ok) return fail(std::move(ok.error()));
    out[std::string(key)] = std::move(*v);
  }
  return out;
}

Result<Json> script_point(std::string_view text, const ScriptVariables& vars, const Frame& frame) {
  auto v = eval_script_value(text, vars, frame);
  if (!v) return v;
  if (v->is_array() && v->size() == 2) return std::move(*v);
  if (v->is_object()) {
    const auto x = v->find("x");
    const auto y = v->find("y");
    if (x != v->end() && y != v->end()) return Json::array({*x, *y});
  }
  return fail("vec2 expects [x,y] or {x,y}");
}

// M(p), L(p), Q(cp, p), C(cp1, cp2, p), Z().
std::optional<Result<Json>> try_path_constructor(std::string_view text, const ScriptVariables& vars,
                                                 const Frame& frame) {
  struct Constructor {
    std::string_view name;
    std::size_t count;
    std::array<std::string_view, 3> keys;
  };
  static constexpr Constructor kConstructors[] = {
      {"M", 1, {"p"}}, {"L", 1, {"p"}}, {"Q", 2, {"cp", "p"}}, {"C", 3, {"cp1", "cp2", "p"}}, {"Z", 0, {}}};
  for (const Constructor& c : kConstructors) {
    const auto call = parse_function_call(text, c.name);
    if (!call || !call->rest.empty()) continue;
    const auto args = split_function_args(call->args);
    if (args.size() != c.count) {
      if (c.count == 1) return Result<Json>(fail(fmt::format("{} requires 1 argument", c.name)));
      return Result<Json>(fail(fmt::format("{} requires {} arguments", c.name, c.count)));
    }
    Json segment = Json::object();
    segment["type"] = std::string(c.name);
    for (std::size_t i = 0; i < c.count; ++i) {
      auto point = script_point(args[i], vars, frame);
      if (!point) return point;
      segment[std::string(c.keys[i])] = std::move(*point);
    }
    return Result<Json>(std::move(segment));
  }
  return std::nullopt;
}

// The reference text of a layer an object stands for, or nothing.
std::optional<Result<std::string>> layer_text_of(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto index = object.find("__layer_index");
  if (index != object.end() && index->is_number_unsigned()) {
    return Result<std::string>(fmt::format("LayerIndex({})", index->get<std::uint64_t>()));
  }
  const auto name = object.find("__layer_name");
  if (name != object.end() && name->is_string()) {
    // The reference language has no escapes: the name is quoted with the
    // quote character it does not hold.
    auto text = layer_property_reference(name->get_ref<const std::string&>(), "");
    if (!text) {
      return Result<std::string>(
          fail("A layer name with both quote characters cannot be referred to in an expression"));
    }
    text->pop_back();  // the '.' before the (empty) path
    return Result<std::string>(std::move(*text));
  }
  return std::nullopt;
}

std::string path_text(const std::vector<ScriptIndex>& steps) {
  std::string out;
  for (const ScriptIndex& step : steps) {
    if (const auto* key = std::get_if<ScriptIndex::Key>(&step.step)) {
      if (!out.empty()) out += '.';
      out += key->value;
    } else {
      out += fmt::format("[{}]", std::get<ScriptIndex::Index>(step.step).value);
    }
  }
  return out;
}

// Walks the steps through a variable's value and copies only what they
// reach.
Result<Json> navigate(const Json& root, const std::vector<ScriptIndex>& steps) {
  const Json* value = &root;
  for (const ScriptIndex& step : steps) {
    if (const auto* index = std::get_if<ScriptIndex::Index>(&step.step)) {
      if (!value->is_array() || index->value >= value->size()) {
        return fail(fmt::format("index out of range: {}", index->value));
      }
      value = &(*value)[static_cast<std::size_t>(index->value)];
      continue;
    }
    const std::string& key = std::get<ScriptIndex::Key>(step.step).value;
    if (value->is_array()) {
      const auto channel = vector_channel_index(key);
      if (!channel) return fail(fmt::format("array has no named channel: {}", key));
      if (*channel >= value->size()) return fail(fmt::format("index out of range: {}", *channel));
      value = &(*value)[*channel];
    } else if (const Json* entry = get_object_key_case_insensitive(*value, key)) {
      value = entry;
    } else {
      return fail(fmt::format("missing key: {}", key));
    }
  }
  return *value;
}

// A text that starts a layer reference, as a value at `time`.
Result<Json> layer_object_value(std::string_view text, const Frame& frame, double time) {
  auto v = try_eval_script_layer_object_reference(text, frame.ctx, frame.entity, frame.name, time);
  if (!v || !*v) return v ? std::move(*v) : fail("Invalid layer reference syntax");
  return coerce_path_data_json_value(frame.name, std::move(**v));
}

// Every form of one text; the caller checks and counts what it gives.
Result<Json> eval_form(std::string_view text, const ScriptVariables& vars, const Frame& frame) {
  if (text.empty()) return fail("Empty expression");

  if (enclosed_in_parentheses(text, false)) return eval_script_value(text.substr(1, text.size() - 2), vars, frame);
  if (wrapped(text, '[', ']')) {
    const std::string_view inner = trim(text.substr(1, text.size() - 2));
    if (inner.empty()) return Json::array();
    return eval_items(inner, vars, frame);
  }
  if (wrapped(text, '{', '}')) {
    const std::string_view inner = trim(text.substr(1, text.size() - 2));
    if (inner.empty()) return Json::object();
    return eval_object_literal(inner, vars, frame);
  }

  // Animation built-ins: the arguments are evaluated here and the call is
  // rebuilt with their values, so equal values reuse one compiled program.
  if (const auto call = parse_complete_function_call(text)) {
    static constexpr std::string_view kBuiltins[] = {"noise",   "random",  "wiggle",   "loopIn",     "loopin",
                                                     "loopOut", "loopout", "value_at", "valueAtTime"};
    if (std::find(std::begin(kBuiltins), std::end(kBuiltins), call->name) != std::end(kBuiltins)) {
      std::string rebuilt(call->name);
      rebuilt += '(';
      bool first = true;
      for (std::string_view arg : split_function_args(call->args)) {
        auto v = eval_script_value(arg, vars, frame);
        if (!v) return v;
        if (!first) rebuilt += ',';
        first = false;
        rebuilt += json_to_text(*v, JsonStyle::Compact);
      }
      rebuilt += ')';
      // The call text is compiled and kept in the per-thread cache.
      if (rebuilt.size() > kMaxScriptTextBytes) return fail(std::string(kTextTooLongError));
      const auto program = compiled_scalar_expression(rebuilt);
      const auto r = eval_compiled_program(*program, frame.with_value(base_number(vars, frame.name)));
      if (!r) return fail(r.error());
      return finite_number(static_cast<double>(*r));
    }
  }

  if (auto math = try_eval_pure_numeric_function(text, [&](std::string_view arg) -> Result<float> {
        const auto v = eval_script_value(arg, vars, frame);
        if (!v) return fail(v.error());
        return json_value_to_f32(*v, frame.name);
      })) {
    if (!*math) return fail(std::move(math->error()));
    return finite_number(static_cast<double>(**math));
  }

  for (std::string_view name : {"posterizeTime", "posterizetime"}) {
    const auto call = parse_function_call(text, name);
    if (call && call->rest.empty()) return eval_posterize_time_call(call->args, vars, frame);
  }

  if (auto path = try_path_constructor(text, vars, frame)) return std::move(*path);

  if (auto split = split_trailing_value_at_time_method(text)) {
    if (!*split) return fail(std::move(split->error()));
    const auto t_value = eval_script_value((*split)->time_arg, vars, frame);
    if (!t_value) return t_value;
    const auto t = json_value_to_f32(*t_value, frame.name);
    if (!t) return fail(t.error());
    const std::string_view base = (*split)->base;
    if (base == "value") {
      return evaluate_property_base_json_at_time(frame.ctx, frame.entity, frame.name, static_cast<double>(*t));
    }
    if (starts_layer_reference(base)) return layer_object_value(base, frame, static_cast<double>(*t));
  }

  for (std::string_view group : {std::string_view("+-"), std::string_view("*/%")}) {
    if (const auto op = find_top_level_operator_group_rev(text, group)) {
      auto l = eval_script_value(text.substr(0, op->position), vars, frame);
      if (!l) return l;
      auto r = eval_script_value(text.substr(op->position + 1), vars, frame);
      if (!r) return r;
      return apply_script_binary(op->op, std::move(*l), std::move(*r));
    }
  }

  if (starts_layer_reference(text)) return layer_object_value(text, frame, frame.time);

  if (const auto reference = parse_script_reference(text)) {
    const auto variable = vars.find(reference->base);
    if (variable != vars.end()) {
      if (reference->steps.empty()) return coerce_path_data_json_value(frame.name, variable->second);
      if (auto layer = layer_text_of(variable->second)) {
        if (!*layer) return fail(std::move(layer->error()));
        const std::string member = **layer + "." + path_text(reference->steps);
        auto v = try_eval_script_layer_object_reference(member, frame.ctx, frame.entity, frame.name, frame.time);
        if (v) {
          if (!*v) return std::move(*v);
          return coerce_path_data_json_value(frame.name, std::move(**v));
        }
      }
      auto v = navigate(variable->second, reference->steps);
      if (!v) return v;
      return coerce_path_data_json_value(frame.name, std::move(*v));
    }
  }

  if (Json parsed = Json::parse(text, nullptr, false); !parsed.is_discarded()) return parsed;
  if (text.size() == 1 && std::string_view("CLMQZ").find(text[0]) != std::string_view::npos) {
    return Json(std::string(text));
  }
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
    return Json(std::string(text.substr(1, text.size() - 2)));
  }

  const auto scalar = eval_expr(text, frame.with_value(base_number(vars, frame.name)));
  if (!scalar) return fail(fmt::format("Unsupported script expression: {}", text));
  return finite_number(static_cast<double>(*scalar));
}

Result<Json> eval_sized(std::string_view raw, const ScriptVariables& vars, const Frame& frame, ValueSize& size) {
  DepthGuard guard;
  if (guard.exceeded()) return fail(std::string(kNestingError));
  const BuildBudget budget;
  auto value = eval_form(trim(raw), vars, frame);
  if (!value) return value;
  auto measured = account(*value);
  if (!measured) return fail(std::move(measured.error()));
  size = *measured;
  return value;
}

}  // namespace

ScriptBuildScope::ScriptBuildScope() noexcept {
  BuildCount& c = build_count();
  open_ = c.open;
  parts_ = c.spent.parts;
  text_bytes_ = c.spent.text_bytes;
  c = BuildCount{1, {}};
}

ScriptBuildScope::~ScriptBuildScope() { build_count() = BuildCount{open_, {parts_, text_bytes_}}; }

Result<Json> eval_script_value(std::string_view raw, const ScriptVariables& vars, const Frame& frame) {
  ValueSize size;
  return eval_sized(raw, vars, frame, size);
}

Attempt<Json> try_eval_python_like_script(std::string_view text, const Frame& frame, Json base) {
  const std::vector<std::string_view> statements = split_statements(text);
  if (statements.empty()) return std::nullopt;
  bool assignment = false;
  for (std::string_view s : statements) {
    if (split_assignment_statement(s)) {
      assignment = true;
      break;
    }
  }
  const std::string_view first = statements.front();
  const bool script = statements.size() > 1 || assignment || wrapped(first, '{', '}') || wrapped(first, '[', ']') ||
                      (frame.name == kPathProperty && (starts_path_constructor(first) || starts_layer_reference(first)));
  if (!script) return std::nullopt;

  const bool path_property = frame.name == kPathProperty;
  const BuildBudget budget;
  ScriptVariables vars;
  if (path_property) {
    base = coerce_path_data_json_value(frame.name, std::move(base));
    vars.emplace("path_data", base);
  }
  vars.emplace("value", std::move(base));

  std::optional<Json> last;
  for (std::string_view statement : statements) {
    if (const auto split = split_assignment_statement(statement)) {
      auto v = eval_script_value(split->second, vars, frame);
      if (!v) return Result<Json>(fail(std::move(v.error())));
      const auto target = parse_script_reference(split->first);
      if (!target) return Result<Json>(fail(fmt::format("Invalid assignment target: {}", split->first)));
      const std::string base_name(target->base);
      if (target->steps.empty()) {
        vars[base_name] = std::move(*v);
      } else {
        const auto variable = vars.find(base_name);
        if (variable == vars.end()) return Result<Json>(fail(fmt::format("Unknown variable: {}", base_name)));
        if (auto ok = assign_json_indexed(variable->second, target->steps, std::move(*v)); !ok) {
          return Result<Json>(fail(std::move(ok.error())));
        }
        // The run ends on this error, so the oversized variable is dropped
        // with it.
        if (auto ok = account(variable->second); !ok) return Result<Json>(fail(std::move(ok.error())));
      }
      if (path_property && base_name == "value") vars["path_data"] = vars["value"];
      if (path_property && base_name == "path_data") vars["value"] = vars["path_data"];
      last.reset();
      continue;
    }
    auto v = eval_script_value(statement, vars, frame);
    if (!v) return Result<Json>(fail(std::move(v.error())));
    last = std::move(*v);
  }
  if (last) return Result<Json>(std::move(*last));
  return Result<Json>(vars["value"]);
}

}  // namespace quorble::core::expression
