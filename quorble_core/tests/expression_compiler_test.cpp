#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "core/systems/property/expression/compiler.h"
#include "core/systems/property/expression/parse.h"

namespace quorble::core::expression {
namespace {

// A compact picture of a compiled tree: numbers as written by fmt, texts
// kept as text in quotes, operators and calls in prefix form.
std::string dump(const CompiledScalarExpr& node) {
  using N = CompiledScalarExpr;
  return std::visit(
      [](const auto& n) -> std::string {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, N::Number>) {
          return fmt::format("{}", n.value);
        } else if constexpr (std::is_same_v<T, N::Time>) {
          return "time";
        } else if constexpr (std::is_same_v<T, N::Value>) {
          return "value";
        } else if constexpr (std::is_same_v<T, N::Pi>) {
          return "PI";
        } else if constexpr (std::is_same_v<T, N::E>) {
          return "E";
        } else if constexpr (std::is_same_v<T, N::Binary>) {
          return fmt::format("({} {} {})", n.op, dump(*n.left), dump(*n.right));
        } else if constexpr (std::is_same_v<T, N::Call>) {
          std::string out = "(" + std::string(math_function_name(n.function));
          for (const auto& a : n.args) out += " " + dump(*a);
          return out + ")";
        } else if constexpr (std::is_same_v<T, N::Uncompiled>) {
          return "'" + n.text + "'";
        } else {
          std::string selector = std::visit(
              [](const auto& s) -> std::string {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, CompiledLayerSelector::ByName>) return "name " + s.name;
                else if constexpr (std::is_same_v<S, CompiledLayerSelector::ByFixedName>) return "fixed " + s.name;
                else if constexpr (std::is_same_v<S, CompiledLayerSelector::ByIndex>) return fmt::format("index {}", s.index);
                else return fmt::format("offset {}", s.offset);
              },
              n.selector.kind);
          return "[" + selector + " ." + n.path + "]";
        }
      },
      node.node);
}

std::string compiled(std::string_view text) { return dump(*compile_scalar_expression_uncached(text)); }

TEST(ExpressionCompiler, CompilesTheScalarSubset) {
  struct Case {
    const char* text;
    const char* tree;
  };
  const Case cases[] = {
      {"1 + 2 * 3", "(+ 1 (* 2 3))"},
      {"(1 + 2) * 3", "(* (+ 1 2) 3)"},
      {"10 - 4 - 3", "(- (- 10 4) 3)"},
      {"8/2/2", "(/ (/ 8 2) 2)"},
      {"-5", "-5"},
      {"+5", "5"},
      {"1e-3", "0.001"},
      {"NaN", "nan"},
      {"2*-3", "(* 2 -3)"},
      {"(a)+(b)", "(+ 'a' 'b')"},
      {"((time))", "time"},
      {"(\"a)\")", "'\"a)\"'"},
      {"sin(time)*2", "(* (sin time) 2)"},
      {"sin (time)", "'sin (time)'"},
      {"foo(1)", "'foo(1)'"},
      {"max(1,,2)", "(max 1 2)"},
      {"Math.PI * E", "(* PI E)"},
      {"Layer(\"Title\").opacity", "[name Title .opacity]"},
      {"LayerFixed('T').position.x", "[fixed T .position.x]"},
      {"LayerIndex(-1).rotation", "[offset -1 .rotation]"},
      {"LayerIndex(0).x", "[index 0 .x]"},
      {"Layer(\"A\").x * 2", "(* [name A .x] 2)"},
      {"Layer(\"A\")", "'Layer(\"A\")'"},
      {"Layer(3).x", "'Layer(3).x'"},
      {"Layer(\"A\").position.valueAtTime(1)", "'Layer(\"A\").position.valueAtTime(1)'"},
      {"[1, 2]", "'[1, 2]'"},
      {"{x: 1}", "'{x: 1}'"},
      {"a = 1; a", "'a = 1; a'"},
      {"time ^ 2", "'time ^ 2'"},
      {"Time", "'Time'"},
      {"pi", "'pi'"},
      {"math.PI", "'math.PI'"},
      {"Sin(1)", "'Sin(1)'"},
      {"", "''"},
      {"()", "''"},
      {"( )", "''"},
  };
  for (const Case& c : cases) EXPECT_EQ(compiled(c.text), c.tree) << c.text;
}

// A sign right after an operator belongs to the operand, also across white
// space, and an exponent's sign to its literal: "2 * -3" is 2 times -3, not
// (2 * nothing) - 3, and "2+1e-3" is 2 plus 0.001.
TEST(ExpressionCompiler, SignsBelongToTheirOperandAndExponentsToTheirLiteral) {
  struct Case {
    const char* text;
    const char* tree;
  };
  const Case cases[] = {
      {"2 * -3", "(* 2 -3)"},
      {"value * -1", "(* value -1)"},
      {"value * - 1", "(* value (- 0 1))"},
      {"2 - -3", "(- 2 -3)"},
      {"2+1e-3", "(+ 2 0.001)"},
      {"2.5E+2-1", "(- 250 1)"},
      {"value-1", "(- value 1)"},
      {"time - 1e3", "(- time 1000)"},
      {"-time", "(- 0 time)"},
      {"2 * -(1 + 1)", "(* 2 (- 0 (+ 1 1)))"},
  };
  for (const Case& c : cases) EXPECT_EQ(compiled(c.text), c.tree) << c.text;
}

TEST(ExpressionCompiler, CacheKeysOnTrimmedTextAndEmptiesWholesaleWhenFull) {
  const auto a = compiled_scalar_expression(" time ");
  const auto b = compiled_scalar_expression("time");
  EXPECT_EQ(a.get(), b.get());
  for (int i = 0; compiled_scalar_cache_size() < 4096; ++i) compiled_scalar_expression(fmt::format("{} + 1", i));
  EXPECT_EQ(compiled_scalar_cache_size(), 4096u);
  compiled_scalar_expression("a brand new text");
  EXPECT_EQ(compiled_scalar_cache_size(), 1u);
  // A program stays valid after its entry is dropped.
  EXPECT_NE(a->expr, nullptr);
}

TEST(ExpressionCompiler, FlagsLayerSelectionByPosition) {
  struct Case {
    const char* text;
    bool uses_layer_index;
  };
  const Case cases[] = {
      {"LayerIndex(-1).rotation", true},
      {"LayerIndex(2).opacity * 2", true},
      {"x = LayerIndex(1); x.opacity", true},
      {"Layer(\"A\").opacity", false},
      {"time", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compiled_scalar_expression(c.text)->uses_layer_index, c.uses_layer_index) << c.text;
  }
}

// Project files are untrusted: a text nested far beyond any real
// expression compiles in linear time and stays text.
TEST(ExpressionCompiler, DeeplyNestedTextStaysText) {
  const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  const auto program = compiled_scalar_expression(deep);
  ASSERT_TRUE(std::holds_alternative<CompiledScalarExpr::Uncompiled>(program->expr->node));

  std::string chain = "1";
  for (int i = 0; i < 100000; ++i) chain += "+1";
  const auto flat = compile_scalar_expression_uncached(chain);
  EXPECT_TRUE(std::holds_alternative<CompiledScalarExpr::Binary>(flat->node));
}

TEST(ExpressionParse, ScansCallsArgumentsAndOperators) {
  EXPECT_EQ(split_function_args("1, (2, 3), [4, 5], '6,7',, "),
            (std::vector<std::string_view>{"1", "(2, 3)", "[4, 5]", "'6,7'"}));
  const auto call = parse_complete_function_call("wiggle(2, f(3)) ");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->name, "wiggle");
  EXPECT_EQ(call->args, "2, f(3)");
  EXPECT_FALSE(parse_complete_function_call("1abc(2)"));
  EXPECT_FALSE(parse_complete_function_call("f(1) + 2"));
  EXPECT_TRUE(parse_complete_function_call("_f2(\")\")"));
  const auto op = find_top_level_operator_group_rev("a*(b+c)-d", "+-");
  ASSERT_TRUE(op);
  EXPECT_EQ(op->position, 7u);
  EXPECT_FALSE(find_top_level_operator_group_rev("'a+b'", "+-"));
}

TEST(ExpressionParse, ReadsF32LiteralsOnly) {
  EXPECT_EQ(parse_f32_literal("5."), 5.0f);
  EXPECT_EQ(parse_f32_literal(".5"), 0.5f);
  EXPECT_EQ(parse_f32_literal("+5.25"), 5.25f);
  EXPECT_EQ(parse_f32_literal("-Infinity"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(parse_f32_literal("1e40"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(parse_f32_literal("1e-50"), 0.0f);
  // Beyond the f64 range too: still the infinity or zero the literal stands for.
  EXPECT_EQ(parse_f32_literal("1e999"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(parse_f32_literal("-1e999"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(parse_f32_literal("1e-999"), 0.0f);
  EXPECT_EQ(parse_f32_literal("0.1"), 0.1f);
  for (const char* bad : {"", ".", "1e", " 5", "5 ", "0x10", "1_0", "e5", "+", "nan(1)"}) {
    EXPECT_FALSE(parse_f32_literal(bad)) << bad;
  }
}

}  // namespace
}  // namespace quorble::core::expression
