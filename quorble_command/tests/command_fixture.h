#pragma once

// A small composition with a history on a manual clock, and a deep
// comparison of everything the commands edit.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "command/history.h"
#include "core/components/content/content.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/layer_component.h"
#include "core/components/motion_blur.h"
#include "core/composition/composition.h"
#include "core/types/keyframe.h"

namespace quorble::command::testing {

inline CommandHistory::Clock::time_point g_test_now{};
inline CommandHistory::Clock::time_point test_now() { return g_test_now; }

inline core::Keyframe key(double time, float value) {
  core::Keyframe k;
  k.time = time;
  k.value = value;
  return k;
}

// Equality of two stack entries: same kind and equal component.
inline bool same_component(const core::LayerComponent& a, const core::LayerComponent& b) {
  if (a.kind() != b.kind()) return false;
  if (a.content()) return *a.content() == *b.content();
  if (a.layer_transform()) return *a.layer_transform() == *b.layer_transform();
  if (a.direct_mask()) return *a.direct_mask() == *b.direct_mask();
  if (a.effect()) return *a.effect() == *b.effect();
  return *a.motion_blur() == *b.motion_blur();
}

// What the commands may change, layer by layer, in a comparable form.
struct LayerState {
  core::EntityId id;
  core::Entity entity;
  std::optional<core::LayerMetadata> metadata;
  std::optional<core::ComponentStack> stack;
  std::optional<core::EntityId> parent;
  std::map<std::string, std::string> expressions;
  std::map<std::string, std::string> named_expressions;
  std::vector<std::pair<std::string, std::vector<core::Keyframe>>> keyframes;
};

struct CompositionState {
  std::vector<core::EntityId> order;
  std::vector<LayerState> layers;
  core::CompositionConfig config;
  std::optional<std::pair<double, double>> work_area;
  bool loop = false;
};

inline CompositionState capture(const core::Composition& comp) {
  CompositionState s;
  s.order = comp.scene_graph.layer_order;
  s.config = comp.config;
  s.work_area = comp.in_out_range;
  s.loop = comp.loop_enabled;
  comp.entity_manager.store.entities.for_each([&](core::EntityId id, const core::Entity& e) {
    LayerState l;
    l.id = id;
    l.entity = e;
    if (const auto* m = comp.entity_manager.store.layer_metadata(id)) l.metadata = *m;
    if (const auto* st = comp.entity_manager.store.stack(id)) l.stack = *st;
    l.parent = comp.get_parent(id);
    l.expressions = comp.collect_all_expressions(id);
    const auto& named = comp.dependency_manager.expressions;
    if (const auto it = named.find(id); it != named.end()) l.named_expressions = it->second;
    l.keyframes = comp.collect_all_keyframes(id);
    s.layers.push_back(std::move(l));
  });
  return s;
}

inline void expect_same(const CompositionState& a, const CompositionState& b,
                        const std::string& where) {
  EXPECT_EQ(a.order, b.order) << where;
  EXPECT_TRUE(a.config == b.config) << where;
  EXPECT_EQ(a.work_area, b.work_area) << where;
  EXPECT_EQ(a.loop, b.loop) << where;
  ASSERT_EQ(a.layers.size(), b.layers.size()) << where;
  for (std::size_t i = 0; i < a.layers.size(); ++i) {
    const LayerState& x = a.layers[i];
    const LayerState& y = b.layers[i];
    EXPECT_EQ(x.id, y.id) << where;
    EXPECT_TRUE(x.entity == y.entity) << where << " entity " << x.entity.name;
    EXPECT_TRUE(x.metadata == y.metadata) << where << " metadata of " << x.entity.name;
    EXPECT_EQ(x.parent, y.parent) << where;
    EXPECT_EQ(x.expressions, y.expressions) << where;
    EXPECT_EQ(x.named_expressions, y.named_expressions) << where;
    EXPECT_TRUE(x.keyframes == y.keyframes) << where << " keyframes of " << x.entity.name;
    ASSERT_EQ(x.stack.has_value(), y.stack.has_value()) << where;
    if (!x.stack) continue;
    ASSERT_EQ(x.stack->size(), y.stack->size()) << where << " stack of " << x.entity.name;
    for (std::size_t c = 0; c < x.stack->size(); ++c) {
      EXPECT_TRUE(same_component((*x.stack)[c], (*y.stack)[c]))
          << where << " component " << c << " of " << x.entity.name;
    }
  }
}

class CommandTest : public ::testing::Test {
 protected:
  CommandTest() {
    g_test_now = CommandHistory::Clock::time_point{} + std::chrono::seconds(1000);
    history.set_clock(&test_now);
    comp.config.frame_rate = 30;
  }

  core::EntityId layer(const std::string& name) {
    const core::EntityId id = comp.create_entity(name);
    core::LayerMetadata m = *comp.get_layer(id);
    m.name = name;
    (void)comp.set_layer(id, m);
    return id;
  }
  CommandResult run(CommandPtr command) { return history.execute(std::move(command), comp); }
  void advance(std::chrono::nanoseconds gap) { g_test_now += gap; }

  core::Composition comp;
  CommandHistory history;
};

}  // namespace quorble::command::testing
