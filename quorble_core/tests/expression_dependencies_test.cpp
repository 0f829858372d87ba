#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/components/content/content.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/systems/property/expression/engine.h"

namespace quorble::core::expression {
namespace {

// Layers C (top), B and A; A holds a shape (fill_color, stroke_width, ...)
// and its layer transform.
class ExpressionDependenciesTest : public ::testing::Test {
 protected:
  ExpressionDependenciesTest() {
    comp.set_content(a, Content::create_default(ContentKind::Shape));
    comp.ensure_transform_effect(a);
    comp.ensure_transform_effect(b);
    comp.ensure_transform_effect(c);
  }

  using Deps = std::vector<std::pair<EntityId, std::string>>;

  Deps detect(std::string_view text, std::string_view property = "width") const {
    const CompositionContext ctx(comp, 0.0);
    Deps out;
    for (auto& d : expression_language_engine().detect_dependencies(text, a, property, ctx)) {
      out.emplace_back(d.layer, std::move(d.property));
    }
    return out;
  }

  Composition comp;
  EntityId a = comp.create_entity("A");
  EntityId b = comp.create_entity("B");
  EntityId c = comp.create_entity("C");
};

TEST_F(ExpressionDependenciesTest, OwnLayerNames) {
  const struct {
    const char* text;
    const char* property;
    Deps expected;
  } cases[] = {
      {"opacity * 2", "width", {{a, "opacity"}}},
      {"opacity * 2", "LayerTransform.rotation", {{a, "LayerTransform.opacity"}}},
      {"fill_color.r * 2", "width", {{a, "fill_color.r"}}},
      {"fill.color * 2", "width", {{a, "fill_color"}}},
      {"opacity2 + xopacity + _opacity + .opacity", "width", {}},
      {"\"opacity\"", "width", {{a, "opacity"}}},
      {"Transform.opacity + Content.stroke_width", "width", {}},
      {"LayerTransform.opacity", "width", {{a, "LayerTransform.opacity"}}},
      {"  width + height ", "trim_end", {{a, "width"}, {a, "height"}}},
  };
  for (const auto& x : cases) EXPECT_EQ(detect(x.text, x.property), x.expected) << x.text;
}

TEST_F(ExpressionDependenciesTest, OtherLayersByNameAndPosition) {
  const struct {
    const char* text;
    Deps expected;
  } cases[] = {
      {"Layer(\"B\").LayerTransform.opacity.valueAtTime(1)", {{b, "LayerTransform.opacity"}}},
      // The own-layer pass sees the name apart from its dot.
      {"Layer ( 'B' ) . opacity", {{a, "opacity"}, {b, "opacity"}}},
      {"Layer(\"B\").+1", {{b, ""}}},
      {"Layer(\"B\"). ", {}},
      {"Layer(\"Nobody\").opacity", {}},
      {"'Layer(\"B\").opacity'", {}},
      {"LayerIndex(2).scale.x", {{b, "scale.x"}}},
      {"LayerIndex(2)", {}},
      {"LayerIndex(9).scale.x", {}},
      {"LayerFixed(\"C\").rotation + LayerIndex(1).rotation", {{c, "rotation"}}},
      {"Layer(\"A\").opacity + opacity", {{a, "opacity"}}},
      {"Layer(\"B\").x + Layer(\"C\").y + Layer(\"B\").x", {{b, "x"}, {c, "y"}}},
  };
  for (const auto& x : cases) EXPECT_EQ(detect(x.text), x.expected) << x.text;
}

}  // namespace
}  // namespace quorble::core::expression
