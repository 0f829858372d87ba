#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "command/actions/layer.h"
#include "command/actions/layer_content.h"
#include "command/actions/layer_order.h"
#include "command/actions/property.h"
#include "command/layer_snapshot.h"
#include "command_fixture.h"
#include "core/components/content/shape.h"
#include "core/systems/dependency_system.h"
#include "core/systems/property/batch.h"
#include "core/systems/property/expression/engine.h"

namespace quorble::command {
namespace {

using namespace std::chrono_literals;
using testing::capture;
using testing::CommandTest;
using testing::expect_same;
using testing::key;

class LayerCommandTest : public CommandTest {
 protected:
  std::string name_of(core::EntityId id) {
    const core::Entity* e = comp.entity_manager.store.entities.get(id);
    return e ? e->name : "<gone>";
  }
  std::vector<std::string> order_names() {
    std::vector<std::string> out;
    for (core::EntityId id : comp.scene_graph.layer_order) out.push_back(name_of(id));
    return out;
  }
};

// Commands recorded before a delete, and a child's parent link, keep
// naming the layer after the delete is undone.
TEST_F(LayerCommandTest, UndoneDeleteKeepsIdentityStateAndPlace) {
  const core::EntityId c = layer("C");
  const core::EntityId b = layer("B");
  const core::EntityId a = layer("A");  // order A, B, C
  ASSERT_TRUE(comp.set_parent(c, b));
  ASSERT_TRUE(comp.set_parent(b, a));
  comp.set_expression(b, "opacity", "0.5");
  comp.apply_keyframe_address_internal(comp.require_property_address(b, "opacity"), key(1.0, 0.2f));
  const std::string uuid = comp.entity_manager.store.entities.get(b)->persistent_id;

  ASSERT_TRUE(run(std::make_unique<SetPropertyCommand>(b, "scale_x", core::float_value(3.0f))));
  advance(2s);
  const auto before = capture(comp);
  ASSERT_TRUE(run(std::make_unique<DeleteLayerCommand>(b)));
  EXPECT_EQ(name_of(b), "<gone>");
  EXPECT_FALSE(comp.get_parent(c));
  const auto v = comp.structure_version;

  ASSERT_TRUE(history.undo(comp));
  EXPECT_GT(comp.structure_version, v);
  expect_same(before, capture(comp), "after undo of delete");
  EXPECT_EQ(comp.entity_manager.store.entities.get(b)->persistent_id, uuid);
  EXPECT_EQ(comp.get_parent(c), b);
  // Its expression edges are rebuilt from the restored texts.
  EXPECT_TRUE(comp.dependency_manager.dirty_entities.contains(b));

  // The earlier property edit still finds its layer.
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(comp.get_transform_raw(b)->scale_x, 1.0f);
  ASSERT_TRUE(history.redo(comp));
  ASSERT_TRUE(history.redo(comp));
  EXPECT_EQ(name_of(b), "<gone>");
}

// A deleted layer comes back with its keyframes as they were: Hold and
// Bezier keyframes keep their interpolation and easing.
TEST_F(LayerCommandTest, UndoneDeleteKeepsKeyframeInterpolation) {
  const core::EntityId a = layer("A");
  core::Keyframe hold = key(0.0, 0.2f);
  hold.interpolation = core::InterpolationType::Hold;
  core::Keyframe bezier = key(1.0, 0.8f);
  bezier.interpolation = core::InterpolationType::Bezier;
  bezier.ease_in = {0.25f, 0.1f};
  bezier.ease_out = {0.75f, 0.9f};
  const core::PropertyAddress opacity = comp.require_property_address(a, "opacity");
  comp.apply_keyframe_address_internal(opacity, hold);
  comp.apply_keyframe_address_internal(opacity, bezier);
  const auto before = capture(comp);
  ASSERT_TRUE(run(std::make_unique<DeleteLayerCommand>(a)));
  ASSERT_TRUE(history.undo(comp));
  expect_same(before, capture(comp), "after undo of deleting a keyframed layer");
  const auto keys = comp.get_keyframes(a, "opacity");
  ASSERT_TRUE(keys && keys->size() == 2u);
  EXPECT_EQ((*keys)[0].interpolation, core::InterpolationType::Hold);
  EXPECT_EQ((*keys)[1].interpolation, core::InterpolationType::Bezier);
  EXPECT_EQ((*keys)[1].ease_in, (core::Vec2{0.25f, 0.1f}));
  EXPECT_EQ((*keys)[1].ease_out, (core::Vec2{0.75f, 0.9f}));
}

// A deleted layer's expression links leave with it, so the layers it read
// are no longer evaluated for it; an undo, or a restore on its own, brings
// the links back.
TEST_F(LayerCommandTest, DeletedLayersTakeTheirExpressionLinksAndUndoRestoresThem) {
  const core::ScopedExpressionEngine engine(&core::expression::expression_language_engine());
  const core::EntityId read = layer("Read");
  const core::EntityId reader = layer("Reader");
  comp.ensure_transform_effect(read);
  comp.ensure_transform_effect(reader);
  comp.set_expression(reader, "opacity", "Layer(\"Read\").LayerTransform.opacity * 0.5");
  core::DependencySystem dependencies;
  const auto& dependents = comp.dependency_manager.property_dependents;
  const core::LayerPropertyName read_opacity{read, "opacity"};
  const auto linked = [&] {
    dependencies.update_dependencies(comp);
    const auto it = dependents.find(read_opacity);
    return it != dependents.end() &&
           it->second == std::vector<core::LayerPropertyName>{{reader, "opacity"}} &&
           core::build_evaluation_plan(comp).referenced_layers.contains(read);
  };
  const auto unlinked = [&] {
    dependencies.update_dependencies(comp);
    return !dependents.contains(read_opacity) && !core::build_evaluation_plan(comp).referenced_layers.contains(read);
  };
  ASSERT_TRUE(linked());

  ASSERT_TRUE(run(std::make_unique<DeleteLayerCommand>(reader)));
  EXPECT_TRUE(unlinked());
  ASSERT_TRUE(history.undo(comp));
  EXPECT_TRUE(linked());
  ASSERT_TRUE(history.redo(comp));
  EXPECT_TRUE(unlinked());
  ASSERT_TRUE(history.undo(comp));
  EXPECT_TRUE(linked());

  std::optional<LayerSnapshot> snapshot = remove_layer(comp, reader);
  ASSERT_TRUE(snapshot);
  EXPECT_TRUE(unlinked());
  ASSERT_TRUE(restore_layer(comp, *snapshot));
  EXPECT_TRUE(linked());
}

// Expressions and masks find a layer by its entity's name, panels and the
// project file read its metadata's: however a layer was made, renamed,
// copied or brought back, both bear the same name.
TEST_F(LayerCommandTest, EveryWayOfMakingALayerLeavesOneName) {
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> names;  // sorted
  };
  const auto create = [&](const std::string& name) { return comp.create_entity(name); };
  const Case cases[] = {
      {"created twice under one name",
       [&] {
         create("Title");
         create("Title");
       },
       {"Title", "Title 1"}},
      {"created by the command under a taken name",
       [&] {
         create("Title");
         ASSERT_TRUE(run(std::make_unique<CreateLayerCommand>("Title")));
       },
       {"Title", "Title 1"}},
      {"deleted and brought back",
       [&] {
         const core::EntityId title = create("Title");
         ASSERT_TRUE(run(std::make_unique<DeleteLayerCommand>(title)));
         ASSERT_TRUE(history.undo(comp));
       },
       {"Title"}},
      {"created, undone and redone",
       [&] {
         ASSERT_TRUE(run(std::make_unique<CreateLayerCommand>("Title")));
         ASSERT_TRUE(history.undo(comp));
         ASSERT_TRUE(history.redo(comp));
       },
       {"Title"}},
      {"duplicated twice",
       [&] {
         const core::EntityId title = create("Title");
         ASSERT_TRUE(run(std::make_unique<DuplicateLayerCommand>(title)));
         ASSERT_TRUE(run(std::make_unique<DuplicateLayerCommand>(title)));
       },
       {"Title", "Title (Copy)", "Title (Copy) 1"}},
      {"pasted with a stale record",
       [&] {
         LayerClipboardData entry;
         entry.name = "Title";
         entry.metadata = core::new_layer_metadata();
         ASSERT_TRUE(run(std::make_unique<PasteLayersCommand>(std::vector{entry}, std::nullopt, 0.0, 0.0, true)));
       },
       {"Title (Copy)"}},
      {"pasted twice",
       [&] {
         LayerClipboardData entry;
         entry.name = "Title";
         entry.metadata = core::new_layer_metadata();
         ASSERT_TRUE(run(std::make_unique<PasteLayersCommand>(std::vector{entry}, std::nullopt, 0.0, 0.0, true)));
         ASSERT_TRUE(run(std::make_unique<PasteLayersCommand>(std::vector{entry}, std::nullopt, 0.0, 0.0, true)));
       },
       {"Title (Copy)", "Title (Copy) 1"}},
      {"renamed and renamed back",
       [&] {
         const core::EntityId title = create("Title");
         core::LayerMetadata renamed = *comp.get_layer(title);
         renamed.name = "Heading";
         ASSERT_TRUE(run(std::make_unique<SetLayerPropsCommand>(title, renamed)));
         ASSERT_TRUE(history.undo(comp));
         ASSERT_TRUE(history.redo(comp));
       },
       {"Heading"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    comp = core::Composition{};
    history = CommandHistory{};
    history.set_clock(&testing::test_now);
    c.act();
    std::vector<std::string> names;
    for (core::EntityId id : comp.all_entities()) {
      ASSERT_NE(comp.get_layer(id), nullptr);
      EXPECT_EQ(comp.get_layer(id)->name, name_of(id));
      names.push_back(name_of(id));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names);
  }
}

// A project file could not hold such a name: nothing is made or renamed.
TEST_F(LayerCommandTest, NamesThatAreNotUtf8AreRefused) {
  const std::string bad = "Ti\xfftle";
  EXPECT_TRUE(comp.create_entity(bad).is_null());
  EXPECT_EQ(comp.entity_count(), 0u);
  auto created = run(std::make_unique<CreateLayerCommand>(bad));
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().message, "Layer name is not valid UTF-8");
  EXPECT_EQ(comp.entity_count(), 0u);

  const core::EntityId title = comp.create_entity("Title");
  for (const bool mask : {false, true}) {
    core::LayerMetadata renamed = *comp.get_layer(title);
    if (mask) {
      renamed.mask_layer = bad;
    } else {
      renamed.name = bad;
    }
    const auto before = capture(comp);
    EXPECT_FALSE(run(std::make_unique<SetLayerPropsCommand>(title, renamed))) << mask;
    expect_same(before, capture(comp), mask ? "mask layer" : "name");
  }
}

TEST_F(LayerCommandTest, DeleteOfMissingLayerStillBumpsStructure) {
  const core::EntityId a = layer("A");
  ASSERT_TRUE(comp.remove_entity(a));
  const auto v = comp.structure_version;
  ASSERT_TRUE(run(std::make_unique<DeleteLayerCommand>(a)));
  ASSERT_TRUE(history.undo(comp));
  EXPECT_GE(comp.structure_version, v + 2);
  EXPECT_EQ(comp.entity_count(), 0u);
}

TEST_F(LayerCommandTest, RedoOfCreateBringsBackTheSameLayer) {
  auto create = std::make_unique<CreateLayerCommand>("Shape");
  create->shape = core::ShapeType(core::ShapeType::Star{7, 0.25f});
  create->duration = 3.0;
  auto* command = create.get();
  ASSERT_TRUE(run(std::move(create)));
  const core::EntityId id = *command->entity_id;
  ASSERT_TRUE(run(std::make_unique<SetPropertyCommand>(id, "opacity", core::float_value(0.5f))));
  const auto after = capture(comp);
  ASSERT_TRUE(history.undo(comp));
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(comp.entity_count(), 0u);
  ASSERT_TRUE(history.redo(comp));
  ASSERT_TRUE(history.redo(comp));
  expect_same(after, capture(comp), "after redo");
  EXPECT_EQ(comp.get_layer(id)->duration, 3.0);
  EXPECT_EQ(comp.last_created_layer, id);
}

TEST_F(LayerCommandTest, CreateKeepsTheReceivedNameAndPrefersContent) {
  layer("Layer");
  auto create = std::make_unique<CreateLayerCommand>("Layer");
  create->content = core::Content(core::ShapeContent::new_circle());
  create->shape = core::ShapeType(core::ShapeType::Polygon{5});
  auto* command = create.get();
  ASSERT_TRUE(run(std::move(create)));
  EXPECT_EQ(command->name, "Layer 1");
  EXPECT_EQ(comp.get_layer(*command->entity_id)->name, "Layer 1");
  EXPECT_TRUE(*comp.get_content_raw(*command->entity_id) ==
              core::Content(core::ShapeContent::new_circle()));
}

// Naming a new layer must not rewrite other layers' references to the
// default name.
TEST_F(LayerCommandTest, NewLayersLeaveReferencesToTheDefaultNameAlone) {
  const core::EntityId target = layer("Layer");
  const core::EntityId reader = layer("Reader");
  comp.set_expression(reader, "opacity", "Layer(\"Layer\").opacity");
  ASSERT_TRUE(run(std::make_unique<CreateLayerCommand>("Fresh")));
  ASSERT_TRUE(run(std::make_unique<DuplicateLayerCommand>(reader)));
  EXPECT_EQ(comp.get_expression(reader, "opacity"), "Layer(\"Layer\").opacity");
  (void)target;
}

TEST_F(LayerCommandTest, DuplicateGoesDirectlyAboveItsSource) {
  layer("E");
  const core::EntityId d = layer("D");
  layer("C");
  layer("B");
  layer("A");  // A B C D E, D at index 3
  ASSERT_TRUE(run(std::make_unique<DuplicateLayerCommand>(d)));
  EXPECT_EQ(order_names(), (std::vector<std::string>{"A", "B", "C", "D (Copy)", "D", "E"}));
  ASSERT_TRUE(run(std::make_unique<DuplicateLayerCommand>(d)));
  EXPECT_EQ(order_names()[4], "D (Copy) 1");
  EXPECT_EQ(comp.created_layers.size(), 1u);
  const auto after = capture(comp);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_TRUE(comp.created_layers.empty());
  EXPECT_FALSE(comp.last_created_layer);
  ASSERT_TRUE(history.redo(comp));
  expect_same(after, capture(comp), "after redo of duplicate");
}

TEST_F(LayerCommandTest, PasteStacksAboveTheAnchorInClipboardOrder) {
  layer("Z");
  layer("Y");
  const core::EntityId anchor = layer("X");
  layer("W");
  layer("V");  // V W X Y Z, X at index 2
  LayerClipboardData p;
  p.name = "P";
  p.metadata = core::new_layer_metadata();
  p.metadata->start_time = 1.0;
  LayerClipboardData q;
  q.name = "Q";
  auto paste = std::make_unique<PasteLayersCommand>(std::vector{p, q}, anchor, 3.5, 1.0, false);
  auto* command = paste.get();
  ASSERT_TRUE(run(std::move(paste)));
  EXPECT_EQ(order_names(),
            (std::vector<std::string>{"V", "W", "P (Copy)", "Q (Copy)", "X", "Y", "Z"}));
  ASSERT_EQ(command->created.size(), 2u);
  EXPECT_EQ(name_of(command->created[0]), "P (Copy)");
  EXPECT_EQ(comp.get_layer(command->created[0])->start_time, 3.5);
  EXPECT_EQ(comp.get_layer(command->created[1])->start_time, 2.5);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(comp.entity_count(), 5u);
}

TEST_F(LayerCommandTest, PasteOfNothingStillPublishesAndBumps) {
  comp.created_layers = {core::EntityId(9, 1)};
  const auto v = comp.structure_version;
  ASSERT_TRUE(run(std::make_unique<PasteLayersCommand>(std::vector<LayerClipboardData>{},
                                                       std::nullopt, 0.0, 0.0, true)));
  EXPECT_TRUE(comp.created_layers.empty());
  EXPECT_FALSE(comp.last_created_layer);
  EXPECT_GT(comp.structure_version, v);
}

// Undo of a reorder past the end takes the layer back from where it went.
TEST_F(LayerCommandTest, ReorderPastTheEndUndoes) {
  layer("C");
  layer("B");
  layer("A");
  ASSERT_TRUE(run(std::make_unique<ReorderLayerCommand>(0, 10)));
  EXPECT_EQ(order_names(), (std::vector<std::string>{"B", "C", "A"}));
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(order_names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(run(std::make_unique<ReorderLayerCommand>(3, 0)).error().message,
            "Layer index out of bounds");
}

TEST_F(LayerCommandTest, BlockReorderKeepsStackOrder) {
  const struct {
    std::vector<std::string> moved;
    std::size_t target;
    std::vector<std::string> expected;
  } cases[] = {
      {{"A", "C"}, 4, {"B", "D", "A", "C", "E"}},
      {{"E", "B"}, 0, {"B", "E", "A", "C", "D"}},
      {{"B"}, 99, {"A", "C", "D", "E", "B"}},
  };
  for (const auto& c : cases) {
    core::Composition fresh;
    comp = fresh;
    std::map<std::string, core::EntityId> ids;
    for (const char* n : {"E", "D", "C", "B", "A"}) ids[n] = layer(n);
    const auto start = order_names();
    std::vector<core::EntityId> moved;
    for (const auto& n : c.moved) moved.push_back(ids[n]);
    CommandHistory h;
    ASSERT_TRUE(h.execute(std::make_unique<ReorderMultipleLayersCommand>(moved, c.target), comp));
    EXPECT_EQ(order_names(), c.expected);
    ASSERT_TRUE(h.undo(comp));
    EXPECT_EQ(order_names(), start);
  }
}

TEST_F(LayerCommandTest, ParentingRefusesSelfAndCycles) {
  const core::EntityId b = layer("B");
  const core::EntityId a = layer("A");
  ASSERT_TRUE(run(std::make_unique<SetParentCommand>(b, a)));
  EXPECT_FALSE(run(std::make_unique<SetParentCommand>(a, b)));
  EXPECT_FALSE(run(std::make_unique<SetParentCommand>(a, a)));
  EXPECT_FALSE(comp.get_parent(a));
  EXPECT_EQ(history.undo_count(), 1u);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_FALSE(comp.get_parent(b));
}

TEST_F(LayerCommandTest, TimingMergesWithoutTimeoutAndShiftsKeyframes) {
  const core::EntityId a = layer("A");
  comp.apply_keyframe_address_internal(comp.require_property_address(a, "opacity"), key(1.0, 0.5f));
  core::LayerMetadata m = *comp.get_layer(a);
  m.start_time = 1.0;
  ASSERT_TRUE(run(std::make_unique<LayerTimingCommand>(a, m, 1.0)));
  advance(600s);
  m.start_time = 2.0;
  ASSERT_TRUE(run(std::make_unique<LayerTimingCommand>(a, m, 1.0)));
  EXPECT_EQ(history.undo_count(), 1u);
  EXPECT_DOUBLE_EQ((*comp.get_keyframes(a, "opacity"))[0].time, 3.0);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_DOUBLE_EQ((*comp.get_keyframes(a, "opacity"))[0].time, 1.0);
  EXPECT_EQ(comp.get_layer(a)->start_time, 0.0);

  ASSERT_TRUE(run(std::make_unique<LayerTimingCommand>(a, *comp.get_layer(a), 5e-7)));
  EXPECT_EQ(history.undo_count(), 0u);
}

}  // namespace
}  // namespace quorble::command
