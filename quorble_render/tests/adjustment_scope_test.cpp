// Which layers below an adjustment layer it adjusts, and which are drawn
// unadjusted first.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "render/adjustment_scope.h"

namespace quorble::render {
namespace {

// Five layers below the adjustment layer, nearest first (the composition's
// front-to-back order), all active and drawn unless a case says otherwise.
struct Stack {
  std::vector<core::EntityId> ids;
  LayerOutputs outputs;
  std::map<core::EntityId, LayerRenderInfo> infos;

  Stack() {
    for (std::uint32_t i = 0; i < 5; ++i) {
      const core::EntityId id(i + 1, 1);
      ids.push_back(id);
      LayerRenderInfo info;
      info.slot = i;
      info.in_active_list = true;
      infos[id] = info;
      LayerOutput out;
      out.version = 100 + i;
      outputs[id] = out;
    }
  }
};

// Positions in the stack (0 nearest) of the records, in drawing order.
std::vector<int> positions(const Stack& s, const std::vector<ScopedCompositeLayer>& records) {
  std::vector<int> out;
  for (const auto& r : records)
    out.push_back(int(std::find(s.ids.begin(), s.ids.end(), r.layer) - s.ids.begin()));
  return out;
}

TEST(AdjustmentScope, SplitsTheNearestLayersFromTheRestBackToFront) {
  struct Case {
    std::string name;
    std::size_t count;
    std::function<void(Stack&)> change;
    std::vector<int> outer;
    std::vector<int> scoped;
  };
  const std::vector<Case> cases{
      {"two of five", 2, [](Stack&) {}, {4, 3, 2}, {1, 0}},
      {"more than there are", 9, [](Stack&) {}, {}, {4, 3, 2, 1, 0}},
      {"an inactive layer still counts", 2,
       [](Stack& s) { s.infos[s.ids[1]].in_active_list = false; }, {4, 3, 2}, {0}},
      {"transparent and adjustment layers drop out", 3,
       [](Stack& s) {
         s.infos[s.ids[0]].opacity = 0.001f;
         s.infos[s.ids[1]].is_adjustment = true;
         s.infos[s.ids[4]].is_adjustment = true;
       },
       {3}, {2}},
      {"no output or no record", 2,
       [](Stack& s) {
         s.outputs.erase(s.ids[0]);
         s.infos.erase(s.ids[1]);
       },
       {4, 3, 2}, {}},
  };
  for (const auto& c : cases) {
    Stack s;
    c.change(s);
    const auto [outer, scoped] = split_stack_scoped_layers(s.ids, c.count, s.outputs, s.infos);
    EXPECT_EQ(positions(s, outer), c.outer) << c.name;
    EXPECT_EQ(positions(s, scoped), c.scoped) << c.name;
  }
}

TEST(AdjustmentScope, RecordsJoinTheLayersInfoWithItsOutput) {
  Stack s;
  LayerRenderInfo& info = s.infos[s.ids[0]];
  info.opacity = 0.5f;
  info.blend_mode = 3;
  info.motion_blur = true;
  info.motion_blur_samples = 8;
  info.shutter_angle = 270.0f;
  info.matte = s.ids[4];
  LayerOutput& out = s.outputs[s.ids[0]];
  out.bounds = {-2, -3, 4, 5};
  out.time = 1.25;
  out.transform.at(0, 3) = 10.0f;
  out.transform.at(1, 3) = 20.0f;
  const auto records = collect_scoped_layers_back_to_front(std::span(s.ids).first(1), s.outputs, s.infos);
  ASSERT_EQ(records.size(), 1u);
  const auto& r = records[0];
  EXPECT_EQ(r.layer, s.ids[0]);
  EXPECT_EQ(r.slot, 0u);
  EXPECT_EQ(r.opacity, 0.5f);
  EXPECT_EQ(r.blend_mode, 3);
  EXPECT_TRUE(r.motion_blur);
  EXPECT_EQ(r.motion_blur_samples, 8u);
  EXPECT_EQ(r.shutter_angle, 270.0f);
  EXPECT_EQ(r.version, 100u);
  EXPECT_EQ(r.time, 1.25);
  EXPECT_EQ(r.bounds, (Bounds{-2, -3, 4, 5}));
  EXPECT_EQ(r.transform, out.transform);
}

}  // namespace
}  // namespace quorble::render
