#include <gtest/gtest.h>

#include "core/components/content/content.h"
#include "core/components/content/path.h"
#include "core/components/content/shape.h"
#include "core/components/content/solid.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transition.h"
#include "core/composition/composition.h"
#include "core/composition/path_link.h"
#include "core/types/path.h"

namespace quorble::core {
namespace {

PathStack rect(float w, float h) { return PathStack::from_path(Path::rectangle(w, h)); }

TEST(PathLinkTest, ReadsTheNameUpToTheMatchingQuote) {
  using L = PathLinkTarget;
  const struct {
    std::string_view text;
    std::optional<PathLinkTarget> link;
  } cases[] = {
      {R"(Layer("B").Content.paths)", L{"B", "Content.paths"}},
      {" \tLayer('Say \"hi\"').DirectMask[1].paths\n", L{"Say \"hi\"", "DirectMask[1].paths"}},
      {R"(Layer("It's").Content.paths)", L{"It's", "Content.paths"}},
      // The name ends at the first matching quote, so the rest is property
      // text and can never pick another layer.
      {R"(Layer("A").Content.paths").Content.paths)", L{"A", R"(Content.paths").Content.paths)"}},
      {R"(Layer('A").Content.paths').Content.paths)", L{R"(A").Content.paths)", "Content.paths"}},
      {R"(Layer("").paths)", L{"", "paths"}},
      {"Content.paths", L{std::nullopt, "Content.paths"}},
      {"Layer(B).paths", L{std::nullopt, "Layer(B).paths"}},
      {R"(Layer("B").)", std::nullopt},
      {R"(Layer("B"))", std::nullopt},
      {R"(Layer("B".Content.paths)", std::nullopt},
      {R"(Layer("B)", std::nullopt},
      {R"(Layer("B').Content.paths)", std::nullopt},
      {"", std::nullopt},
      {" \n ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_path_link(c.text), c.link) << c.text;
}

class CompoundPathTest : public ::testing::Test {
 protected:
  Composition comp;
  EntityId a = shape_layer("A", rect(10.0f, 10.0f));
  EntityId b = path_layer("B", rect(40.0f, 20.0f));

  EntityId shape_layer(std::string name, PathStack paths) {
    const EntityId layer = comp.create_entity(std::move(name));
    ShapeContent shape;
    shape.paths.set_base(std::move(paths));
    comp.set_content(layer, Content(std::move(shape)));
    return layer;
  }
  EntityId path_layer(std::string name, PathStack paths) {
    const EntityId layer = comp.create_entity(std::move(name));
    PathContent path;
    path.paths.set_base(std::move(paths));
    comp.set_content(layer, Content(std::move(path)));
    return layer;
  }
  std::string link_to(EntityId layer, std::string_view name = "Content.paths") {
    return *comp.format_layer_property_reference(layer, name);
  }
};

TEST_F(CompoundPathTest, AShapeLinkedToAPathLayerHasThatLayersPathAtEachTime) {
  auto* path = comp.entity_manager.store.stack(b)->front().content()->get_if<PathContent>();
  ASSERT_TRUE(path->paths.add_keyframe(rect(40.0f, 20.0f), 0.0));
  ASSERT_TRUE(path->paths.add_keyframe(rect(60.0f, 30.0f), 1.0));

  EXPECT_EQ(comp.get_path_stack_at(a, 1.0), rect(10.0f, 10.0f));
  comp.set_expression(a, "paths", link_to(b));
  EXPECT_EQ(comp.get_path_stack_at(a, 0.0), rect(40.0f, 20.0f));
  EXPECT_EQ(comp.get_path_stack_at(a, 1.0), rect(60.0f, 30.0f));
  EXPECT_EQ(comp.get_path_stack_at(b, 1.0), rect(60.0f, 30.0f));
}

TEST_F(CompoundPathTest, LinksThatCloseACycleKeepTheLastOwnValue) {
  const EntityId s = shape_layer("S", rect(20.0f, 20.0f));
  comp.set_expression(a, "paths", link_to(s));
  comp.set_expression(s, "paths", link_to(a));
  EXPECT_EQ(comp.get_path_stack_at(a, 0.0), rect(20.0f, 20.0f));
  EXPECT_EQ(comp.get_path_stack_at(s, 0.0), rect(10.0f, 10.0f));
  // Three layers round: each sees the own value of the last one reached.
  comp.set_expression(s, "paths", link_to(b));
  comp.set_expression(b, "paths", link_to(a));
  EXPECT_EQ(comp.get_path_stack_at(a, 0.0), rect(40.0f, 20.0f));
  EXPECT_EQ(comp.get_path_stack_at(s, 0.0), rect(10.0f, 10.0f));
  EXPECT_EQ(comp.get_path_stack_at(b, 0.0), rect(20.0f, 20.0f));

  // A link to itself, by reference or by the same layer's name.
  for (const std::string& text : {link_to(a), std::string("Content.paths"), std::string("paths")}) {
    comp.set_expression(a, "paths", text);
    EXPECT_EQ(comp.get_path_stack_at(a, 0.0), rect(10.0f, 10.0f)) << text;
  }
}

TEST_F(CompoundPathTest, LinksThatNameNothingKeepTheOwnValue) {
  for (const char* text : {R"(Layer("Nobody").Content.paths)", R"(Layer("B").)",
                           R"(Layer("B").Content.width)", R"(Layer("B").Content.paths.x)",
                           R"(Layer("B")Content.paths)", "time * 2", ""}) {
    comp.set_expression(a, "paths", text);
    EXPECT_EQ(comp.get_path_stack_at(a, 0.0), rect(10.0f, 10.0f)) << text;
  }
}

TEST_F(CompoundPathTest, ALayerNameNeverRedirectsAReference) {
  // A layer whose name looks like the end of a reference, and one named
  // after the text before it: the reference the composition writes must
  // reach the first, never the second.
  const EntityId tricky = path_layer(R"(A").Content.paths)", rect(70.0f, 70.0f));
  const EntityId quoted = path_layer("It's", rect(80.0f, 80.0f));
  const EntityId c = shape_layer("C", rect(1.0f, 1.0f));
  const struct {
    EntityId target;
    PathStack expected;
  } cases[] = {{tricky, rect(70.0f, 70.0f)}, {quoted, rect(80.0f, 80.0f)}, {b, rect(40.0f, 20.0f)}};
  for (const auto& k : cases) {
    comp.set_expression(c, "paths", link_to(k.target));
    EXPECT_EQ(comp.get_path_stack_at(c, 0.0), k.expected) << link_to(k.target);
  }
}

TEST_F(CompoundPathTest, DirectMasksAreReachedByTheirPerTypeNumber) {
  DirectMaskEffect first;
  first.paths.set_base(rect(5.0f, 5.0f));
  DirectMaskEffect second;
  second.paths.set_base(rect(6.0f, 6.0f));
  comp.add_effect(a, Effect(first));
  comp.add_effect(a, Effect::create_default(EffectKind::Blur));
  comp.add_effect(a, Effect(second));

  EXPECT_EQ(comp.evaluate_compound_path_property(a, "DirectMask[0].paths", 0.0), rect(5.0f, 5.0f));
  EXPECT_EQ(comp.evaluate_compound_path_property(a, "DirectMask[1].paths", 0.0), rect(6.0f, 6.0f));
  EXPECT_EQ(comp.evaluate_compound_path_property(a, "DirectMask[2].paths", 0.0), std::nullopt);

  // A mask linked to the layer's own content, and another layer's content
  // linked to that mask.
  comp.set_expression(a, "DirectMask[1].paths", "Content.paths");
  EXPECT_EQ(comp.evaluate_compound_path_property(a, "DirectMask[1].paths", 0.0),
            rect(10.0f, 10.0f));
  comp.set_expression(b, "paths", link_to(a, "DirectMask[0].paths"));
  EXPECT_EQ(comp.get_path_stack_at(b, 0.0), rect(5.0f, 5.0f));
}

TEST_F(CompoundPathTest, OnlyShapeAndPathContentHavePathGeometry) {
  // A shape without a custom path has its parametric outline.
  const EntityId plain = comp.create_entity("Plain");
  const auto outline = comp.get_path_stack_at(plain, 0.0);
  ASSERT_TRUE(outline.has_value());
  EXPECT_EQ(*outline, PathStack::from_path(Path::rectangle(100.0f, 100.0f)));

  const EntityId solid = comp.create_entity("Solid");
  comp.set_content(solid, Content(SolidContent{}));
  EXPECT_EQ(comp.get_path_stack_at(solid, 0.0), std::nullopt);
  EXPECT_EQ(comp.evaluate_compound_path_property(solid, "Content.paths", 0.0), std::nullopt);
  EXPECT_EQ(comp.get_path_stack_at(EntityId(99, 1), 0.0), std::nullopt);

  // A link to a layer without path geometry keeps the own value.
  comp.set_expression(a, "paths", link_to(solid));
  EXPECT_EQ(comp.get_path_stack_at(a, 0.0), rect(10.0f, 10.0f));
}

TEST_F(CompoundPathTest, ConnectedPiecesBecomeSeparateItems) {
  Path two = Path::rectangle(10.0f, 10.0f);
  const Path other = Path::rectangle(4.0f, 4.0f);
  two.segments.insert(two.segments.end(), other.segments.begin(), other.segments.end());
  comp.set_content(b, Content(PathContent{}));
  comp.entity_manager.store.stack(b)->front().content()->get_if<PathContent>()->paths.set_base(
      PathStack::from_path(two));
  const auto stack = comp.get_path_stack_at(b, 0.0);
  ASSERT_TRUE(stack.has_value());
  ASSERT_EQ(stack->items.size(), 2u);
  EXPECT_EQ(stack->items[0].path, Path::rectangle(10.0f, 10.0f));
  EXPECT_EQ(stack->items[1].path, Path::rectangle(4.0f, 4.0f));
}

TEST(CompoundPathChainTest, AVeryLongChainOfLinksIsCutNotFollowedToTheEnd) {
  // Following tens of thousands of chained links overflowed the stack.
  Composition comp;
  std::vector<EntityId> chain;
  for (std::size_t i = 0; i < kMaxPathLinkDepth + 40; ++i) {
    const EntityId id = comp.create_entity("L" + std::to_string(i));
    PathContent path;
    path.paths.set_base(rect(1.0f + static_cast<float>(i), 1.0f));
    comp.set_content(id, Content(std::move(path)));
    chain.push_back(id);
  }
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    comp.entity_manager.store.stack(chain[i])->front().set_property_expression(
        "paths", "Layer(\"L" + std::to_string(i + 1) + "\").Content.paths");
  }
  // The last layer reached keeps its own value, which the chain passes back.
  const auto last_reached = static_cast<float>(kMaxPathLinkDepth);
  EXPECT_EQ(comp.get_path_stack_at(chain[0], 0.0), rect(last_reached, 1.0f));
  EXPECT_EQ(comp.get_path_stack_at(chain[20], 0.0), rect(20.0f + last_reached, 1.0f));
}

}  // namespace
}  // namespace quorble::core
