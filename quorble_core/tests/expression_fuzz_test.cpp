#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/systems/property/expression/engine.h"
#include "core/types/color.h"
#include "core/types/vec.h"

namespace quorble::core::expression {
namespace {

// Expressions come from project files: whatever the bytes, evaluation ends
// with a finite number or an error text.
class ExpressionFuzzTest : public ::testing::Test {
 protected:
  void expect_sound(const std::string& text) {
    const CompositionContext ctx(comp, 1.25);
    for (const char* name : {"opacity", "position.y", "fill_color.a"}) {
      const auto r = ExpressionEngine{}.evaluate_with_base_value(text, ctx, layer, name, 1.25, 3.0f);
      if (r) {
        EXPECT_TRUE(std::isfinite(*r)) << text;
      }
    }
    // The other entry points end with a value or an error too; a colour is
    // finite in every channel and holds at most 20 stops.
    const ExpressionEngine engine;
    (void)engine.evaluate_vec3_with_base_value(text, ctx, layer, 1.25, "position", Vec3{1.0f, 2.0f, 3.0f});
    (void)engine.evaluate_string(text, ctx, layer, 1.25, "text", "base");
    const auto c = engine.evaluate_color_value_with_base_value(text, ctx, layer, 1.25, "fill_color",
                                                               ColorValue::make_solid(Color{0.5f, 0.5f, 0.5f, 1.0f}));
    if (c) {
      for (const Color& x : {c->solid, c->gradient_start, c->gradient_end}) {
        EXPECT_TRUE(std::isfinite(x.r) && std::isfinite(x.g) && std::isfinite(x.b) && std::isfinite(x.a)) << text;
      }
      EXPECT_LE(c->gradient_stop_count, 20u) << text;
    }
  }

  Composition comp;
  EntityId layer = comp.create_entity("A");
  EntityId other = comp.create_entity("B");
  std::mt19937 rng{20261217};
};

TEST_F(ExpressionFuzzTest, RandomBytes) {
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 3000; ++i) {
    std::string text(static_cast<std::size_t>(length(rng)), '\0');
    for (char& c : text) c = static_cast<char>(byte(rng));
    expect_sound(text);
  }
}

TEST_F(ExpressionFuzzTest, MutationsOfValidExpressions) {
  const std::vector<std::string> seeds = {
      "sin(time*2)*100 + value*0.5 + 50",
      "wiggle(2, 30, 3)",
      "Layer(\"B\").LayerTransform.opacity * 2",
      "LayerIndex(+1).LayerTransform.position.x",
      "clamp(value, 0, 1) / (time - 1)",
      "loopOut(\"pingpong\", 2) % 3",
      "value.valueAtTime(time - 1e-3)",
      "random(1, 2) + noise(time) - -1",
      "smoothstep(0, 1, fract(time)) * pow(2, 200)",
      "max(1, 2, exp(88)) * 1e30",
      "a = [1, 2]; a.y = 3; a",
      "{style: 'linear', stops: [{position: 0, color: [1, 0, 0]}, {position: 1, color: {r: 0, b: 1}}]}",
      "x = 'a;b'; x + \"c\" + Layer(\"B\").name",
      "posterizeTime(12, value * 2)",
      "p = M([0, 0]); [p, L({x: 1, y: 2}), Z()]",
  };
  const std::string alphabet = "()[]{}+-*/%.,;\"'\\ \n0123456789eE_xyzLayerIndexvaluetime";
  std::uniform_int_distribution<std::size_t> pick_seed(0, seeds.size() - 1);
  std::uniform_int_distribution<std::size_t> pick_char(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> edits(1, 6);
  std::uniform_int_distribution<int> kind(0, 2);
  for (int i = 0; i < 3000; ++i) {
    std::string text = seeds[pick_seed(rng)];
    for (int e = edits(rng); e > 0; --e) {
      std::uniform_int_distribution<std::size_t> at(0, text.size());
      const std::size_t p = at(rng);
      switch (kind(rng)) {
        case 0: text.insert(p, 1, alphabet[pick_char(rng)]); break;
        case 1:
          if (p < text.size()) text.erase(p, 1);
          break;
        default:
          if (p < text.size()) text[p] = alphabet[pick_char(rng)];
          break;
      }
    }
    expect_sound(text);
  }
}

}  // namespace
}  // namespace quorble::core::expression
