#include "core/systems/property/expression/compiler.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/base/text.h"
#include "core/property/address.h"
#include "core/systems/property/expression/depth_guard.h"
#include "core/systems/property/expression/parse.h"

namespace quorble::core::expression {
namespace {

constexpr std::size_t kCacheLimit = 4096;

CompiledNode make(CompiledScalarExpr::Uncompiled u) {
  return std::make_unique<const CompiledScalarExpr>(CompiledScalarExpr{std::move(u)});
}
template <class Node>
CompiledNode make(Node n) {
  return std::make_unique<const CompiledScalarExpr>(CompiledScalarExpr{std::move(n)});
}
CompiledNode uncompiled(std::string_view text) {
  return make(CompiledScalarExpr::Uncompiled{std::string(text)});
}

std::size_t skip_white_space(std::string_view text, std::size_t i) {
  return text.size() - trim_white_space_start(text.substr(i)).size();
}

bool is_path_character(char32_t c) {
  return c == U'.' || c == U'[' || c == U']' || c == U'_' || is_alphabetic(c) || is_numeric(c);
}

bool is_decimal(std::string_view digits) {
  if (digits.empty()) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Layer("name").path, LayerFixed('name').path, LayerIndex(n).path,
// LayerIndex(+k).path.
std::optional<CompiledScalarExpr::LayerProperty> parse_layer_property(std::string_view text) {
  CompiledLayerSelector selector;
  std::size_t i = 0;
  bool by_index = false;
  bool fixed = false;
  if (text.size() >= 11 && text.starts_with("LayerIndex(")) {
    by_index = true;
    i = 11;
  } else if (text.size() >= 11 && text.starts_with("LayerFixed(")) {
    fixed = true;
    i = 11;
  } else if (text.size() >= 6 && text.starts_with("Layer(")) {
    i = 6;
  } else {
    return std::nullopt;
  }
  i = skip_white_space(text, i);
  if (by_index) {
    const std::size_t close = text.find(')', i);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view arg = trim(text.substr(i, close - i));
    if (arg.empty()) return std::nullopt;
    if (arg[0] == '+' || arg[0] == '-') {
      const std::string_view digits = arg.substr(1);
      if (!is_decimal(digits)) return std::nullopt;
      std::int64_t offset = 0;
      // from_chars takes the '-' but not a '+'.
      const char* first = arg[0] == '-' ? arg.data() : digits.data();
      const auto r = std::from_chars(first, arg.data() + arg.size(), offset);
      if (r.ec != std::errc{} || r.ptr != arg.data() + arg.size()) return std::nullopt;
      selector.kind = CompiledLayerSelector::ByRelativeIndex{offset};
    } else {
      if (!is_decimal(arg)) return std::nullopt;
      std::uint64_t index = 0;
      const auto r = std::from_chars(arg.data(), arg.data() + arg.size(), index);
      if (r.ec != std::errc{}) return std::nullopt;
      selector.kind = CompiledLayerSelector::ByIndex{index};
    }
    i = close + 1;
  } else {
    if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return std::nullopt;
    const char quote = text[i];
    const std::size_t close = text.find(quote, i + 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string name(text.substr(i + 1, close - i - 1));
    i = skip_white_space(text, close + 1);
    if (i >= text.size() || text[i] != ')') return std::nullopt;
    ++i;
    if (fixed) {
      selector.kind = CompiledLayerSelector::ByFixedName{std::move(name)};
    } else {
      selector.kind = CompiledLayerSelector::ByName{std::move(name)};
    }
  }
  i = skip_white_space(text, i);
  if (i >= text.size() || text[i] != '.') return std::nullopt;
  const std::string_view path = trim(text.substr(i + 1));
  if (path.empty()) return std::nullopt;
  for (char32_t c : Utf8View(path)) {
    if (!is_path_character(c)) return std::nullopt;
  }
  const PropertyAddress address = require_property_address(EntityId::null(), path, std::nullopt);
  std::string stack_name = address.stack_property_name();
  const PropertyId id = PropertyId::from_str(stack_name);
  return CompiledScalarExpr::LayerProperty{std::move(selector), std::string(path),
                                           std::move(stack_name), id};
}

CompiledNode compile(std::string_view text, int depth) {
  text = trim(text);
  for (;;) {
    if (text.empty()) return uncompiled("");
    if (depth > kMaxNestingDepth) return uncompiled(text);
    if (text.find(';') != std::string_view::npos || text.find('\n') != std::string_view::npos) {
      return uncompiled(text);
    }
    if (text.front() == '[' || text.front() == '{') return uncompiled(text);
    if (const auto number = parse_f32_literal(text)) return make(CompiledScalarExpr::Number{*number});
    if (text == "E" || text == "Math.E") return make(CompiledScalarExpr::E{});
    if (text == "PI" || text == "Math.PI") return make(CompiledScalarExpr::Pi{});
    if (text == "time") return make(CompiledScalarExpr::Time{});
    if (text == "value") return make(CompiledScalarExpr::Value{});
    if (!enclosed_in_parentheses(text, false)) break;
    text = trim(text.substr(1, text.size() - 2));
    ++depth;
  }
  for (std::string_view group : {std::string_view("+-"), std::string_view("*/%")}) {
    if (const auto op = find_top_level_operator_group_rev(text, group)) {
      return make(CompiledScalarExpr::Binary{op->op, compile(text.substr(0, op->position), depth + 1),
                                             compile(text.substr(op->position + 1), depth + 1)});
    }
  }
  if (const auto call = parse_complete_function_call(text)) {
    if (const auto function = math_function_by_name(call->name)) {
      CompiledScalarExpr::Call node{*function, {}};
      for (std::string_view arg : split_function_args(call->args)) {
        node.args.push_back(compile(arg, depth + 1));
      }
      return make(std::move(node));
    }
  }
  if (auto reference = parse_layer_property(text)) return make(std::move(*reference));
  // A sign in front of an operand that is no literal: the operand negated.
  if (text.front() == '-' || text.front() == '+') {
    CompiledNode operand = compile(text.substr(1), depth + 1);
    if (text.front() == '+') return operand;
    return make(CompiledScalarExpr::Binary{'-', make(CompiledScalarExpr::Number{0.0f}),
                                           std::move(operand)});
  }
  return uncompiled(text);
}

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

using ProgramCache =
    std::unordered_map<std::string, std::shared_ptr<const CompiledScalarProgram>, TextHash,
                       std::equal_to<>>;

ProgramCache& thread_cache() {
  thread_local ProgramCache cache;
  return cache;
}

// Appends the postfix code of the node; answers the stack depth it needs,
// or nothing when that passes kMaxScalarStack.
std::optional<std::size_t> compiler_emit(const CompiledScalarExpr& node, std::vector<ScalarInstruction>& code) {
  using I = ScalarInstruction;
  using N = CompiledScalarExpr;
  if (const auto* n = std::get_if<N::Number>(&node.node)) {
    code.push_back({I::Op::Const, 0, MathFunction::Sin, n->value, nullptr});
    return 1;
  }
  if (std::holds_alternative<N::Time>(node.node)) {
    code.push_back({I::Op::Time, 0, MathFunction::Sin, 0.0f, nullptr});
    return 1;
  }
  if (std::holds_alternative<N::Value>(node.node)) {
    code.push_back({I::Op::Value, 0, MathFunction::Sin, 0.0f, nullptr});
    return 1;
  }
  if (const auto* b = std::get_if<N::Binary>(&node.node)) {
    const auto l = compiler_emit(*b->left, code);
    if (!l) return std::nullopt;
    const auto* k = std::get_if<N::Number>(&b->right->node);
    const auto r = k != nullptr ? std::optional<std::size_t>(0) : compiler_emit(*b->right, code);
    if (!r) return std::nullopt;
    // Ops in the order + - * / %, each followed by its constant form.
    I::Op op = k != nullptr ? I::Op::AddK : I::Op::Add;
    const int step = b->op == '-' ? 1 : b->op == '*' ? 2 : b->op == '/' ? 3 : b->op == '%' ? 4 : 0;
    op = static_cast<I::Op>(static_cast<int>(op) + step);
    code.push_back({op, 0, MathFunction::Sin, k != nullptr ? k->value : 0.0f, nullptr});
    const std::size_t depth = std::max(*l, *r + 1);
    if (depth > kMaxScalarStack) return std::nullopt;
    return depth;
  }
  if (const auto* call = std::get_if<N::Call>(&node.node)) {
    if (call->args.size() > 8) return std::nullopt;
    std::size_t depth = 1;
    for (std::size_t i = 0; i < call->args.size(); ++i) {
      const auto d = compiler_emit(*call->args[i], code);
      if (!d) return std::nullopt;
      depth = std::max(depth, *d + i);
    }
    if (depth > kMaxScalarStack) return std::nullopt;
    code.push_back({I::Op::Call, static_cast<std::uint8_t>(call->args.size()), call->function, 0.0f, nullptr});
    return depth;
  }
  if (std::holds_alternative<N::Pi>(node.node) || std::holds_alternative<N::E>(node.node)) {
    const bool pi = std::holds_alternative<N::Pi>(node.node);
    code.push_back({I::Op::Const, 0, MathFunction::Sin,
                    std::bit_cast<float>(pi ? 0x40490FDBu : 0x402DF854u), nullptr});
    return 1;
  }
  code.push_back({I::Op::Node, 0, MathFunction::Sin, 0.0f, &node});
  return 1;
}

int tree_depth(const CompiledScalarExpr& node) {
  int deepest = 0;
  if (const auto* b = std::get_if<CompiledScalarExpr::Binary>(&node.node)) {
    deepest = std::max(tree_depth(*b->left), tree_depth(*b->right));
  } else if (const auto* call = std::get_if<CompiledScalarExpr::Call>(&node.node)) {
    for (const auto& arg : call->args) deepest = std::max(deepest, tree_depth(*arg));
  }
  return deepest + 1;
}

}  // namespace

CompiledNode compile_scalar_expression_uncached(std::string_view text) { return compile(text, 0); }

std::shared_ptr<const CompiledScalarProgram> compiled_scalar_expression(std::string_view text) {
  const std::string_view key = trim(text);
  ProgramCache& cache = thread_cache();
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  auto program = std::make_shared<CompiledScalarProgram>();
  // Too deep to compile: kept as text, which the evaluator refuses.
  program->expr = max_bracket_depth(key) > kMaxNestingDepth ? uncompiled(key) : compile(key, 0);
  expression_flags::Flags flags;
  expression_flags::visit(*program->expr, flags);
  program->depth = tree_depth(*program->expr);
  if (!compiler_emit(*program->expr, program->code)) program->code.clear();
  program->uses_layer_index = flags.uses_layer_index || key.find("LayerIndex(") != std::string_view::npos;
  program->plain = !program->code.empty() &&
                   std::none_of(program->code.begin(), program->code.end(), [](const ScalarInstruction& in) {
                     return in.op == ScalarInstruction::Op::Node;
                   });
  if (cache.size() >= kCacheLimit) cache.clear();
  cache.insert_or_assign(std::string(key), program);
  return program;
}

std::size_t compiled_scalar_cache_size() { return thread_cache().size(); }

namespace expression_flags {

void visit(const CompiledScalarExpr& node, Flags& flags) {
  std::visit(
      [&](const auto& n) {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, CompiledScalarExpr::Binary>) {
          visit(*n.left, flags);
          visit(*n.right, flags);
        } else if constexpr (std::is_same_v<N, CompiledScalarExpr::Call>) {
          for (const auto& arg : n.args) visit(*arg, flags);
        } else if constexpr (std::is_same_v<N, CompiledScalarExpr::LayerProperty>) {
          if (std::holds_alternative<CompiledLayerSelector::ByIndex>(n.selector.kind) ||
              std::holds_alternative<CompiledLayerSelector::ByRelativeIndex>(n.selector.kind)) {
            flags.uses_layer_index = true;
          }
        }
      },
      node.node);
}

}  // namespace expression_flags
}  // namespace quorble::core::expression
