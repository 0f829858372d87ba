#include <gtest/gtest.h>

#include <cmath>

#include "core/components/layer_component.h"
#include "core/composition/active_layers.h"
#include "core/composition/composition.h"

namespace quorble::core {
namespace {

class CompositionActivityTest : public ::testing::Test {
 protected:
  Composition comp;

  EntityId layer(const std::string& name, double start, double duration, bool solo = false,
                 bool visible = true) {
    const EntityId id = comp.create_entity(name);
    LayerMetadata m = *comp.get_layer(id);
    m.name = name;
    m.start_time = start;
    m.duration = duration;
    m.solo = solo;
    m.visible = visible;
    comp.set_layer(id, m);
    return id;
  }
  std::vector<EntityId> active_at(double t) {
    std::vector<EntityId> out;
    comp.fill_active_layer_ids_at(out, t);
    return out;
  }
};

TEST_F(CompositionActivityTest, SpanIsStartInclusiveEndExclusive) {
  const EntityId l = layer("L", 2.0, 3.0);
  const struct {
    double t;
    bool active;
  } cases[] = {{1.999, false}, {2.0, true}, {4.999, true}, {5.0, false}, {std::nan(""), false}};
  for (const auto& c : cases) {
    EXPECT_EQ(comp.is_layer_active_at(l, c.t), c.active) << c.t;
    EXPECT_EQ(active_at(c.t), c.active ? std::vector<EntityId>{l} : std::vector<EntityId>{}) << c.t;
  }
  EXPECT_TRUE(comp.is_layer_active_at(EntityId(99, 1), 100.0));  // no metadata
}

TEST_F(CompositionActivityTest, TimelineAgreesWithSingleQueriesForwardBackwardAndAfterEdits) {
  const EntityId bottom = layer("Bottom", 0.0, 10.0);
  const EntityId middle = layer("Middle", 1.0, 2.0);
  const EntityId hidden = layer("Hidden", 0.0, 10.0, false, false);
  const EntityId top = layer("Top", 2.5, 0.0);  // zero length: never active
  (void)hidden;
  (void)top;
  EXPECT_EQ(active_at(0.5), std::vector<EntityId>{bottom});
  EXPECT_EQ(active_at(1.5), (std::vector<EntityId>{middle, bottom}));
  EXPECT_EQ(active_at(3.5), std::vector<EntityId>{bottom});
  EXPECT_EQ(active_at(1.0), (std::vector<EntityId>{middle, bottom}));  // seek back

  LayerMetadata m = *comp.get_layer(middle);
  m.solo = true;
  comp.set_layer(middle, m);
  EXPECT_TRUE(comp.is_any_layer_soloed());
  EXPECT_EQ(active_at(1.5), std::vector<EntityId>{middle});
  EXPECT_FALSE(comp.is_layer_active_at(bottom, 1.5));
}

TEST_F(CompositionActivityTest, ANanTimeListsOnlyLayersWithoutSpanAndLosesNoLaterAnswer) {
  const EntityId l = layer("L", 2.0, 3.0);
  const EntityId bare = comp.create_entity("Bare");
  comp.entity_manager.store.metadata.erase(bare);
  comp.invalidate_render_graph();
  EXPECT_EQ(active_at(3.0), (std::vector<EntityId>{bare, l}));
  EXPECT_EQ(active_at(std::nan("")), std::vector<EntityId>{bare});
  // Earlier and later times after the NaN answer as from a fresh timeline.
  EXPECT_EQ(active_at(1.0), std::vector<EntityId>{bare});
  EXPECT_EQ(active_at(2.5), (std::vector<EntityId>{bare, l}));
}

// Layers active at t and those starting within the window after it, in
// order index; a negative or NaN window adds nothing, and the query can
// move backwards like the sweep.
TEST(ActiveLayerLookAhead, ListsActiveAndSoonStartingLayersInOrder) {
  const EntityId always(1, 1), running(2, 1), soon(3, 1), later(4, 1), past(5, 1);
  ActiveLayerTimeline timeline({{always, 0, std::nullopt},
                                {running, 3, std::pair{0.0, 2.0}},
                                {soon, 1, std::pair{1.1, 5.0}},
                                {later, 2, std::pair{1.3, 5.0}},
                                {past, 4, std::pair{0.0, 0.5}}},
                               false);
  struct Case {
    double t;
    double window;
    std::vector<EntityId> expected;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {1.0, 0.25, {always, soon, running}},
      {1.0, 0.3, {always, soon, later, running}},
      {1.0, -1.0, {always, running}},
      {1.0, nan, {always, running}},
      {0.2, 0.25, {always, running, past}},  // backwards: replayed
      {1.2, 0.25, {always, soon, later, running}},
      {nan, 10.0, {always}},
      {-1.0, 1.0, {always, running, past}},
  };
  std::vector<EntityId> out{EntityId(9, 9)};
  for (const Case& c : cases) {
    timeline.fill_active_or_starting_within(out, c.t, c.window);
    EXPECT_EQ(out, c.expected) << c.t << " + " << c.window;
  }
  // The sweep itself is left at t: only the active layers.
  timeline.fill_active_or_starting_within(out, 1.0, 0.25);
  std::vector<EntityId> active;
  for (const auto& [index, layer] : timeline.active()) active.push_back(layer);
  EXPECT_EQ(active, (std::vector<EntityId>{always, running}));
}

TEST_F(CompositionActivityTest, NameLookupPrefersTheActiveLayerOfThatName) {
  const EntityId early = layer("Twin", 0.0, 1.0);
  const EntityId late = comp.create_entity("Other");
  comp.entity_manager.store.entities.get_mut(late)->name = "Twin";
  LayerMetadata m = *comp.get_layer(late);
  m.name = "Twin";
  m.start_time = 5.0;
  m.duration = 1.0;
  comp.set_layer(late, m);
  EXPECT_EQ(comp.find_entity_by_name_at("Twin", 5.5), late);
  EXPECT_EQ(comp.find_entity_by_name_at("Twin", 0.5), early);
  EXPECT_EQ(comp.find_entity_by_name_at("Twin", 3.0), late);  // none active: top first
  EXPECT_EQ(comp.find_entity_by_name_at("Nobody", 0.5), std::nullopt);
}

TEST_F(CompositionActivityTest, MediaDurationsAreLoadedOnceAndFailuresRemembered) {
  int calls = 0;
  comp.duration_loader = std::make_shared<const DurationLoader>(
      [&](const std::string& path) -> std::optional<float> {
        ++calls;
        if (path == "ok.mp4") return 4.0f;
        if (path == "still.png") return 0.0f;
        return std::nullopt;
      });
  EXPECT_EQ(comp.get_or_load_media_duration("ok.mp4"), 4.0f);
  EXPECT_EQ(comp.get_or_load_media_duration("ok.mp4"), 4.0f);
  EXPECT_EQ(comp.get_or_load_media_duration("bad.mp4"), std::nullopt);
  EXPECT_EQ(comp.get_or_load_media_duration("bad.mp4"), std::nullopt);
  EXPECT_EQ(calls, 2);
  // A zero duration is answered once as loaded, then read as no duration.
  EXPECT_EQ(comp.get_or_load_media_duration("still.png"), 0.0f);
  EXPECT_EQ(comp.get_or_load_media_duration("still.png"), std::nullopt);
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace quorble::core
