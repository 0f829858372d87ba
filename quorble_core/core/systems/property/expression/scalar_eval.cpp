#include "core/systems/property/expression/scalar_eval.h"

#include <bit>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/property/address.h"
#include "core/systems/property/expression/context_reads.h"
#include "core/systems/property/expression/depth_guard.h"
#include "core/systems/property/expression/parse.h"
#include "core/systems/property/expression/property_detect.h"
#include "core/systems/property/expression/script_eval.h"

namespace quorble::core::expression {
namespace {

Result<float> apply_binary(char op, float l, float r) {
  switch (op) {
    case '+': return l + r;
    case '-': return l - r;
    case '*': return l * r;
    case '/':
      if (!(std::fabs(r) >= 1e-6f)) return fail("Division by zero");
      return l / r;
    default:
      if (!(std::fabs(r) >= 1e-6f)) return fail("Modulo by zero");
      return std::fmod(l, r);
  }
}

Result<float> eval_layer_property(const CompiledScalarExpr::LayerProperty& node, const Frame& frame) {
  const EvaluationContext& ctx = frame.ctx;
  EntityId target;
  if (const auto* by_name = std::get_if<CompiledLayerSelector::ByName>(&node.selector.kind)) {
    const auto found = find_entity_by_name_at(ctx, by_name->name, frame.time);
    if (!found) return fail(fmt::format("Layer '{}' not found", by_name->name));
    target = *found;
  } else if (const auto* fixed = std::get_if<CompiledLayerSelector::ByFixedName>(&node.selector.kind)) {
    const auto found = find_entity_by_name_at(ctx, fixed->name, frame.time);
    if (!found) return fail(fmt::format("Layer '{}' not found", fixed->name));
    target = *found;
  } else if (const auto* by_index = std::get_if<CompiledLayerSelector::ByIndex>(&node.selector.kind)) {
    const std::uint64_t n = by_index->index;
    const auto layer = n == 0 ? std::nullopt : layer_at_order_index(ctx, static_cast<std::size_t>(n - 1));
    if (!layer) return fail(fmt::format("LayerIndex: index {} out of range", n));
    target = *layer;
  } else {
    const std::int64_t k = std::get<CompiledLayerSelector::ByRelativeIndex>(node.selector.kind).offset;
    const auto layer = find_entity_by_relative_index(ctx, frame.entity, k);
    if (!layer) return fail(fmt::format("LayerIndex: relative offset {} is out of range", k));
    target = *layer;
  }
  if (layer_ref_path_requires_component_prefix(node.path)) {
    return evaluate_resolved_layer_reference(frame, target, node.path);
  }
  for (const auto& [layer, name] : frame.stack) {
    if (layer == target && name == node.stack_name) return fail("Circular reference detected");
  }
  if (has_float_property(ctx, target, node.stack_name)) {
    return evaluate_f32_at_name(ctx, target, node.stack_name, frame.time);
  }
  return evaluate_resolved_layer_reference(frame, target, node.path);
}

// The general path for a text the compiler kept as text.
Result<float> eval_uncompiled(std::string_view raw, const Frame& frame) {
  const std::string_view text = trim(raw);
  if (text.empty()) return fail("Empty expression");
  if (max_bracket_depth(text) > kMaxNestingDepth) return fail(std::string(kNestingError));
  const Json base = std::isfinite(frame.value) ? Json(static_cast<double>(frame.value)) : Json(nullptr);
  if (auto script = try_eval_python_like_script(text, frame, base)) {
    if (!*script) return fail(std::move(script->error()));
    return json_value_to_f32(**script, frame.name);
  }
  if (text == frame.name) return frame.value;
  if (enclosed_in_parentheses(text, true)) return eval_expr(text.substr(1, text.size() - 2), frame);
  for (std::string_view group : {std::string_view("+-"), std::string_view("*/%")}) {
    if (const auto op = find_top_level_operator_group_rev(text, group)) {
      const auto l = eval_expr(text.substr(0, op->position), frame);
      if (!l) return l;
      const auto r = eval_expr(text.substr(op->position + 1), frame);
      if (!r) return r;
      return apply_binary(op->op, *l, *r);
    }
  }
  if (auto split = split_trailing_value_at_time_method(text)) {
    if (!*split) return fail(std::move(split->error()));
    const auto t = eval_expr((*split)->time_arg, frame);
    if (!t) return t;
    if ((*split)->base == "value") {
      const Json json = evaluate_property_base_json_at_time(frame.ctx, frame.entity, frame.name,
                                                            static_cast<double>(*t));
      return json_value_to_f32(json, frame.name);
    }
    return eval_expr((*split)->base, frame.at_time(static_cast<double>(*t)));
  }
  if (starts_layer_reference(text)) return evaluate_layer_reference(text, frame);
  if (auto result = try_eval_function(text, frame)) return std::move(*result);
  return eval_property_reference(text, frame);
}

// The frame loop's path: plain floats, no error values. False when any
// node fails; the caller then runs the checked evaluation, which gives the
// message. Compiled trees are at most kMaxNestingDepth deep, so this
// recursion needs no guard of its own.
bool fast_eval(const CompiledScalarExpr& node, const Frame& frame, float& out) {
  using N = CompiledScalarExpr;
  switch (node.node.index()) {
    case 0: out = std::get<N::Number>(node.node).value; return true;
    case 1: out = static_cast<float>(frame.time); return true;
    case 2: out = frame.value; return true;
    case 3: {
      const auto& b = std::get<N::Binary>(node.node);
      float l, r;
      if (!fast_eval(*b.left, frame, l) || !fast_eval(*b.right, frame, r)) return false;
      switch (b.op) {
        case '+': out = l + r; return true;
        case '-': out = l - r; return true;
        case '*': out = l * r; return true;
        case '/':
          if (!(std::fabs(r) >= 1e-6f)) return false;
          out = l / r;
          return true;
        default:
          if (!(std::fabs(r) >= 1e-6f)) return false;
          out = std::fmod(l, r);
          return true;
      }
    }
    case 4: {
      const auto& call = std::get<N::Call>(node.node);
      constexpr std::size_t kMaxArgs = 8;
      const std::size_t n = call.args.size();
      if (n > kMaxArgs) break;
      float args[kMaxArgs];
      for (std::size_t i = 0; i < n; ++i) {
        if (!fast_eval(*call.args[i], frame, args[i])) return false;
      }
      const auto v = try_math_function_value(call.function, args, n);
      if (!v) return false;
      out = *v;
      return true;
    }
    case 7: out = std::bit_cast<float>(0x40490FDBu); return true;
    case 8: out = std::bit_cast<float>(0x402DF854u); return true;
    default: break;
  }
  const auto checked = eval_compiled_scalar_expr(node, frame);
  if (!checked) return false;
  out = *checked;
  return true;
}

bool run_code(const std::vector<ScalarInstruction>& code, const Frame& frame, float& out) {
  using Op = ScalarInstruction::Op;
  float stack[kMaxScalarStack];
  std::size_t top = 0;  // number of values on the stack
  for (const ScalarInstruction& in : code) {
    switch (in.op) {
      case Op::Const: stack[top++] = in.constant; break;
      case Op::Time: stack[top++] = static_cast<float>(frame.time); break;
      case Op::Value: stack[top++] = frame.value; break;
      case Op::Add: --top; stack[top - 1] = stack[top - 1] + stack[top]; break;
      case Op::Sub: --top; stack[top - 1] = stack[top - 1] - stack[top]; break;
      case Op::Mul: --top; stack[top - 1] = stack[top - 1] * stack[top]; break;
      case Op::Div:
        --top;
        if (!(std::fabs(stack[top]) >= 1e-6f)) return false;
        stack[top - 1] = stack[top - 1] / stack[top];
        break;
      case Op::Mod:
        --top;
        if (!(std::fabs(stack[top]) >= 1e-6f)) return false;
        stack[top - 1] = std::fmod(stack[top - 1], stack[top]);
        break;
      case Op::AddK: stack[top - 1] = stack[top - 1] + in.constant; break;
      case Op::SubK: stack[top - 1] = stack[top - 1] - in.constant; break;
      case Op::MulK: stack[top - 1] = stack[top - 1] * in.constant; break;
      case Op::DivK:
        if (!(std::fabs(in.constant) >= 1e-6f)) return false;
        stack[top - 1] = stack[top - 1] / in.constant;
        break;
      case Op::ModK:
        if (!(std::fabs(in.constant) >= 1e-6f)) return false;
        stack[top - 1] = std::fmod(stack[top - 1], in.constant);
        break;
      case Op::Call: {
        // The oscillators of motion expressions, without the table call.
        if (in.arg_count == 1 && (in.function == MathFunction::Sin || in.function == MathFunction::Cos)) {
          const float x = stack[top - 1];
          const float r = in.function == MathFunction::Sin ? std::sin(x) : std::cos(x);
          if (!std::isfinite(r)) return false;
          stack[top - 1] = r;
          break;
        }
        top -= in.arg_count;
        const auto v = try_math_function_value(in.function, stack + top, in.arg_count);
        if (!v) return false;
        stack[top++] = *v;
        break;
      }
      case Op::Node: {
        const auto v = eval_compiled_scalar_expr(*in.node, frame);
        if (!v) return false;
        stack[top++] = *v;
        break;
      }
    }
  }
  out = stack[0];
  return true;
}

}  // namespace

int max_bracket_depth(std::string_view text) noexcept {
  QuoteState quotes;
  int depth = 0, deepest = 0;
  for (char c : text) {
    if (!quotes.step(c)) continue;
    if (c == '(' || c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ')' || c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

Result<float> eval_expr(std::string_view text, const Frame& frame) {
  DepthGuard guard;
  if (guard.exceeded()) return fail(std::string(kNestingError));
  return eval_compiled_program(*compiled_scalar_expression(text), frame);
}

Result<float> eval_compiled_program(const CompiledScalarProgram& program, const Frame& frame) {
  // The fast paths below take no levels per node, so the program takes
  // its whole depth at once.
  DepthGuard guard(program.depth);
  if (guard.exceeded()) return fail(std::string(kNestingError));
  float fast = 0.0f;
  if (program.code.empty() ? fast_eval(*program.expr, frame, fast) : run_code(program.code, frame, fast)) {
    return fast;
  }
  return eval_compiled_scalar_expr(*program.expr, frame);
}

bool run_plain_program(const CompiledScalarProgram& program, const Frame& frame, float& out) {
  return program.plain && run_code(program.code, frame, out);
}

Result<float> eval_compiled_scalar_expr(const CompiledScalarExpr& node, const Frame& frame) {
  DepthGuard guard;
  if (guard.exceeded()) return fail(std::string(kNestingError));
  using N = CompiledScalarExpr;
  switch (node.node.index()) {
    case 0: return std::get<N::Number>(node.node).value;
    case 1: return static_cast<float>(frame.time);
    case 2: return frame.value;
    case 3: {
      const auto& b = std::get<N::Binary>(node.node);
      const auto l = eval_compiled_scalar_expr(*b.left, frame);
      if (!l) return l;
      const auto r = eval_compiled_scalar_expr(*b.right, frame);
      if (!r) return r;
      return apply_binary(b.op, *l, *r);
    }
    case 4: {
      const auto& call = std::get<N::Call>(node.node);
      return apply_math_function(call.function, call.args.size(), [&](std::size_t i) {
        return eval_compiled_scalar_expr(*call.args[i], frame);
      });
    }
    case 5: return eval_layer_property(std::get<N::LayerProperty>(node.node), frame);
    case 6: return eval_uncompiled(std::get<N::Uncompiled>(node.node).text, frame);
    case 7: return std::bit_cast<float>(0x40490FDBu);
    default: return std::bit_cast<float>(0x402DF854u);
  }
}

}  // namespace quorble::core::expression
