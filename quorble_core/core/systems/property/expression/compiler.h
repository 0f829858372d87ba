#pragma once

// Scalar expressions compiled once per thread into a small tree. The
// compiler knows a fixed subset of the language (number literals, time,
// value, PI and E, + - * / %, parentheses, the whitelisted math calls and
// Layer(...).path references); every sub-text outside it stays in the tree
// as text and is evaluated by the general path when the tree runs, so
// compilation never fails.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/property/id.h"
#include "core/systems/property/expression/math_functions.h"

namespace quorble::core::expression {

struct CompiledLayerSelector {
  struct ByName {
    std::string name;
  };
  struct ByFixedName {
    std::string name;
  };
  struct ByIndex {
    std::uint64_t index = 0;  // 1-based position in the layer order
  };
  struct ByRelativeIndex {
    std::int64_t offset = 0;  // from the current layer's position
  };
  std::variant<ByName, ByFixedName, ByIndex, ByRelativeIndex> kind;
};

struct CompiledScalarExpr;
using CompiledNode = std::unique_ptr<const CompiledScalarExpr>;

struct CompiledScalarExpr {
  struct LayerProperty {
    CompiledLayerSelector selector;
    std::string path;        // as written after the dot
    std::string stack_name;  // stack property name of the parsed address
    PropertyId property_id;  // of stack_name
  };
  struct Uncompiled {
    std::string text;  // trimmed
  };
  struct Number {
    float value = 0.0f;
  };
  struct Time {};
  struct Value {};
  struct Pi {};
  struct E {};
  struct Binary {
    char op = '+';  // one of + - * / %
    CompiledNode left;
    CompiledNode right;
  };
  struct Call {
    MathFunction function;
    std::vector<CompiledNode> args;
  };
  std::variant<Number, Time, Value, Binary, Call, LayerProperty, Uncompiled, Pi, E> node;
};

// The tree in postfix order over a small stack of floats, so the frame loop
// walks one array instead of chasing nodes. References and texts stay nodes
// of the tree, evaluated where they stand.
struct ScalarInstruction {
  // The ...K forms take their right operand from `constant`.
  enum class Op : std::uint8_t { Const, Time, Value, Add, Sub, Mul, Div, Mod, AddK, SubK, MulK, DivK, ModK, Call, Node };
  Op op = Op::Const;
  std::uint8_t arg_count = 0;
  MathFunction function = MathFunction::Sin;
  float constant = 0.0f;
  const CompiledScalarExpr* node = nullptr;
};
inline constexpr std::size_t kMaxScalarStack = 32;

struct CompiledScalarProgram {
  CompiledNode expr;
  bool uses_layer_index = false;  // the expression selects a layer by position
  int depth = 1;                  // levels of the tree
  // Empty when the tree needs more than kMaxScalarStack slots.
  std::vector<ScalarInstruction> code;
  // The code is all float arithmetic: no reference or text node, so running
  // it reads nothing but time and value and builds no script.
  bool plain = false;
};

// The calling thread's cached program of the trimmed text; at most 4096
// texts are kept, the map emptied wholesale when it would grow past that.
std::shared_ptr<const CompiledScalarProgram> compiled_scalar_expression(std::string_view text);

CompiledNode compile_scalar_expression_uncached(std::string_view text);

// Number of programs in the calling thread's cache.
std::size_t compiled_scalar_cache_size();

namespace expression_flags {
struct Flags {
  bool uses_layer_index = false;
};
void visit(const CompiledScalarExpr& node, Flags& flags);
}  // namespace expression_flags

}  // namespace quorble::core::expression
