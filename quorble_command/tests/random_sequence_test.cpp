#include <gtest/gtest.h>

#include <random>

#include "command/actions/composition.h"
#include "command/actions/effect.h"
#include "command/actions/expression.h"
#include "command/actions/keyframe.h"
#include "command/actions/layer.h"
#include "command/actions/layer_content.h"
#include "command/actions/layer_order.h"
#include "command/actions/layer_value.h"
#include "command/actions/keyframe_move.h"
#include "command/actions/nudge.h"
#include "command/actions/paste_component.h"
#include "command/actions/property.h"
#include "command_fixture.h"
#include "core/components/content/solid.h"

namespace quorble::command {
namespace {

using namespace std::chrono_literals;
using testing::capture;
using testing::CommandTest;
using testing::expect_same;
using testing::key;

class RandomSequenceTest : public CommandTest {
 protected:
  std::mt19937 rng;
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  float value() { return static_cast<float>(pick(100)) / 10.0f; }

  core::EntityId any_layer() {
    const auto all = comp.all_entities();
    if (all.empty()) return core::EntityId(1, 1);
    return all[static_cast<std::size_t>(pick(static_cast<int>(all.size())))];
  }

  CommandPtr random_command() {
    const core::EntityId l = any_layer();
    const char* properties[] = {"opacity", "rotation", "position_x", "LayerTransform.scale_y"};
    const std::string property = properties[pick(4)];
    switch (pick(34)) {
      case 0:
      case 1:
        return std::make_unique<SetPropertyCommand>(l, property, core::float_value(value()));
      case 2:
        return std::make_unique<SetExpressionCommand>(l, property, "time * " + std::to_string(pick(9)),
                                                      pick(2) ? std::optional<std::uint64_t>(pick(3))
                                                              : std::nullopt);
      case 3:
        return std::make_unique<RemoveExpressionCommand>(l, property);
      case 4:
        return std::make_unique<AddKeyframeCommand>(l, property, key(pick(5) * 0.5, value()));
      case 5:
        return std::make_unique<RemoveKeyframeCommand>(l, property, pick(5) * 0.5);
      case 6: {
        auto ease = std::make_unique<UpdateKeyframeEasingCommand>(l, property, pick(5) * 0.5);
        ease->ease_in = core::Vec2{0.2f, 0.3f};
        return ease;
      }
      case 7:
        return std::make_unique<CreateLayerCommand>("New");
      case 8:
        return std::make_unique<DeleteLayerCommand>(l);
      case 9:
        return std::make_unique<DuplicateLayersCommand>(std::vector{l, any_layer()});
      case 10: {
        LayerClipboardData data;
        data.name = "Pasted";
        data.effects.push_back(*core::Effect::create_default("blur"));
        data.expressions["opacity"] = "0.5";
        return std::make_unique<PasteLayersCommand>(std::vector{data, data}, l, 1.0, 0.5,
                                                    pick(2) == 0);
      }
      case 11:
        return std::make_unique<ReorderLayerCommand>(static_cast<std::size_t>(pick(6)),
                                                     static_cast<std::size_t>(pick(8)));
      case 12:
        return std::make_unique<ReorderMultipleLayersCommand>(std::vector{l, any_layer()},
                                                              static_cast<std::size_t>(pick(6)));
      case 13:
        return std::make_unique<SetParentCommand>(
            l, pick(3) ? std::optional<core::EntityId>(any_layer()) : std::nullopt);
      case 14: {
        core::LayerMetadata m = comp.get_layer(l) ? *comp.get_layer(l) : core::new_layer_metadata();
        const double offset = pick(3) - 1.0;
        m.start_time += offset;
        return std::make_unique<LayerTimingCommand>(l, m, offset);
      }
      case 15:
        return std::make_unique<AddEffectCommand>(l, *core::Effect::create_default(pick(2) ? "blur" : "glow"));
      case 16:
        return std::make_unique<RemoveEffectCommand>(l, static_cast<std::uint64_t>(pick(3)));
      case 17: {
        core::MaskEffect mask;
        mask.inverted.set_base(pick(2) == 0);
        return std::make_unique<SetMaskEffectCommand>(l, mask);
      }
      case 18: {
        core::MotionBlurComponent blur;
        blur.samples.set_base(static_cast<std::uint32_t>(pick(16) + 1));
        return std::make_unique<SetMotionBlurComponentCommand>(l, blur);
      }
      case 19:
        return std::make_unique<SetContentCommand>(l, core::Content(core::SolidContent{}));
      case 20:
        return std::make_unique<NudgeLayersCommand>(std::vector{l}, value() - 5.0f, value() - 5.0f);
      case 22: {
        core::LayerMetadata m = comp.get_layer(l) ? *comp.get_layer(l) : core::new_layer_metadata();
        m.visible = pick(2) == 0;
        m.name = pick(4) == 0 ? "Renamed" : m.name;
        return std::make_unique<SetLayerPropsCommand>(l, m);
      }
      case 23: {
        core::Transform t;
        t.position_x = value();
        t.opacity = value() / 10.0f;
        return std::make_unique<SetTransformCommand>(l, t);
      }
      case 24: {
        core::TransformEffect t;
        t.opacity.set_base(value() / 10.0f);
        return std::make_unique<SetTransformEffectCommand>(l, t);
      }
      case 25: {
        core::BlendEffect blend;
        blend.is_enabled.set_base(pick(2) == 0);
        return std::make_unique<SetBlendEffectCommand>(l, blend);
      }
      case 26:
        return std::make_unique<RemoveComponentCommand>(l, static_cast<std::uint8_t>(pick(5)));
      case 27:
        return std::make_unique<AddComponentCommand>(
            l, pick(2) ? core::LayerComponent(core::DirectMaskEffect{})
                       : core::LayerComponent(core::TransformEffect{}));
      case 28: {
        std::vector<core::Effect> list;
        list.push_back(*core::Effect::create_default("invert"));
        return std::make_unique<SetEffectsCommand>(l, std::move(list));
      }
      case 29: {
        std::vector<KeyframeTrack> before{{l, property, comp.get_keyframes(l, property).value_or(
                                                            std::vector<core::Keyframe>{})}};
        std::vector<KeyframeTrack> after{{l, property, {key(0.5, value()), key(1.5, value())}}};
        return std::make_unique<MoveKeyframesCommand>(before, after, false);
      }
      case 30:
        return std::make_unique<PasteKeyframesCommand>(
            l, std::vector<KeyframePasteEntry>{{property, {key(0.0, value()), key(0.5, value())}}},
            pick(3) * 0.5);
      case 31: {
        ComponentClipboardData data{1, core::LayerComponent(*core::Effect::create_default("blur")),
                                    {{"Blur[0].radius", "3"}}};
        auto paste = std::make_unique<PasteComponentCommand>(l, data);
        paste->source_entity_id = any_layer();
        paste->link_to_source = pick(2) == 0;
        return paste;
      }
      case 32:
        return std::make_unique<SetCompositionWorkAreaCommand>(
            pick(2) ? std::optional<std::pair<double, double>>(std::pair(0.5 * pick(4), 3.0))
                    : std::nullopt,
            pick(2) == 0);
      default: {
        core::CompositionConfig c = comp.config;
        c.width = static_cast<std::uint32_t>(100 + pick(3));
        return std::make_unique<SetCompositionConfigCommand>(c);
      }
    }
  }

  // Runs `steps` steps of `per_step` random commands (a batch when more
  // than one), undoes everything and redoes everything.
  void check_sequence(std::uint32_t seed, int steps, int per_step) {
    rng.seed(seed);
    comp = core::Composition();
    comp.config.frame_rate = 30;
    history = CommandHistory();
    history.set_clock(&testing::test_now);
    const core::EntityId a = layer("A");
    const core::EntityId b = layer("B");
    layer("C");
    ASSERT_TRUE(comp.set_parent(a, b));
    const auto start = capture(comp);

    for (int i = 0; i < steps; ++i) {
      comp.current_time = pick(6) * 0.5;
      if (per_step > 1) history.begin_batch("step", comp);
      for (int j = 0; j < per_step; ++j) {
        advance(std::chrono::milliseconds(pick(2000)));
        (void)history.execute(random_command(), comp);
      }
      if (per_step > 1) history.end_batch("step");
    }
    ASSERT_GT(history.undo_count(), static_cast<std::size_t>(steps / 4));
    const auto end = capture(comp);
    const std::string where = "seed " + std::to_string(seed);
    while (history.undo_count() > 0) {
      const std::string top(history.undo_entries().back()->id());
      const CommandResult undone = history.undo(comp);
      ASSERT_TRUE(undone) << where << ": " << top << ": " << undone.error().message;
    }
    expect_same(start, capture(comp), where + " after undo all");
    while (history.redo_count() > 0) {
      const std::string top(history.redo_entries().back()->id());
      const CommandResult redone = history.redo(comp);
      ASSERT_TRUE(redone) << where << ": " << top << ": " << redone.error().message;
    }
    expect_same(end, capture(comp), where + " after redo all");
  }
};

// Two commands per batch keep the 200 commands within the 100 entries the
// history holds.
TEST_F(RandomSequenceTest, TwoHundredBatchedCommandsUndoAndRedoWhole) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) check_sequence(seed, 100, 2);
}

// Single commands close together also merge into earlier entries.
TEST_F(RandomSequenceTest, SingleCommandsUndoAndRedoWhole) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) check_sequence(seed, 95, 1);
}

}  // namespace
}  // namespace quorble::command
