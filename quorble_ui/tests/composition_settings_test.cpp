#include "ui/dialogs/composition_settings.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "command/history.h"
#include "core/composition/composition.h"
#include "kit_harness.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::dialogs {
namespace {

using toolkit::WidgetRecord;
using toolkit::WidgetRole;

// The dialog's body in a dialog-sized panel, with its borrowed state.
struct CompSettingsLab {
  testing::KitHarness h{520.0f, 900.0f};
  core::Composition comp;
  command::CommandHistory history;
  std::uint32_t width = 1920;
  std::uint32_t height = 1080;
  bool changed = false;
  bool ever_changed = false;
  std::function<void()> build = [this] {
    changed = false;
    composition_settings_body(h.ui(), editor_state::UiLanguage::English, comp, history, width, height, changed);
    ever_changed |= changed;
  };

  std::vector<WidgetRecord> of_role(WidgetRole role) {
    std::vector<WidgetRecord> out;
    for (const auto& i : toolkit::widget_infos(h.ui())) {
      if (i.role == role) out.push_back(i);
    }
    return out;
  }
  static float cx(const WidgetRecord& r) { return (r.bounds.min_x + r.bounds.max_x) * 0.5f; }
  static float cy(const WidgetRecord& r) { return (r.bounds.min_y + r.bounds.max_y) * 0.5f; }

  // Clicks the n-th numeric field, types `text` and presses Enter; true
  // when a frame on the way reported a change.
  bool type_into(std::size_t field, const std::string& text) {
    h.step(build);
    ever_changed = false;
    const auto fields = of_role(WidgetRole::DragValue);
    if (field >= fields.size()) return false;
    h.click(cx(fields[field]), cy(fields[field]), build);
    h.text(text);
    h.step(build);
    h.key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    h.step(build);
    h.key(SDLK_RETURN, SDL_SCANCODE_RETURN, false);
    h.step(build);
    return ever_changed;
  }
};

TEST(CompositionSettings, TypedWidthIsClampedIntoItsRangeAsOneUndoStep) {
  struct Case {
    std::string typed;
    std::uint32_t stored;
  };
  for (const Case& c : {Case{"0", 1}, Case{"10000", 8192}, Case{"640", 640}}) {
    CompSettingsLab lab;
    EXPECT_TRUE(lab.type_into(0, c.typed)) << c.typed;
    EXPECT_EQ(lab.comp.config.width, c.stored) << c.typed;
    EXPECT_EQ(lab.width, c.stored) << "the editor state's canvas width follows";
    EXPECT_EQ(lab.history.undo_count(), 1u) << c.typed;
    ASSERT_TRUE(lab.history.undo(lab.comp));
    EXPECT_EQ(lab.comp.config.width, 1920u);
  }
}

TEST(CompositionSettings, FrameRateAndDurationStayInTheirRanges) {
  // Fields top to bottom: width, height, blur samples, shutter angle, frame
  // rate, duration.
  struct Case {
    std::size_t field;
    std::string typed;
    std::uint32_t rate;
    double duration;
  };
  for (const Case& c : {Case{4, "500", 120, 30.0}, Case{4, "0", 1, 30.0}, Case{5, "0", 60, 0.1},
                        Case{5, "99999", 60, 3600.0}}) {
    CompSettingsLab lab;
    lab.type_into(c.field, c.typed);
    EXPECT_EQ(lab.comp.config.frame_rate, c.rate) << c.typed;
    EXPECT_DOUBLE_EQ(lab.comp.config.duration, c.duration) << c.typed;
  }
}

TEST(CompositionSettings, AnUnusualSampleCountShows1xAndTheFirstEditStores4) {
  CompSettingsLab lab;
  lab.comp.config.msaa_sample_count = 8;
  lab.h.step(lab.build);
  const auto rails = lab.of_role(WidgetRole::RadioGroup);
  ASSERT_EQ(rails.size(), 1u);
  EXPECT_NE(rails[0].label.find("1x"), std::string::npos) << rails[0].label;
  lab.type_into(1, "720");
  EXPECT_EQ(lab.comp.config.height, 720u);
  EXPECT_EQ(lab.comp.config.msaa_sample_count, 4u);
}

TEST(CompositionSettings, PickingTheSampleCountAlreadyHeldRunsNoCommand) {
  CompSettingsLab lab;
  lab.h.step(lab.build);
  const auto rail = lab.of_role(WidgetRole::RadioGroup).at(0);
  const float right = rail.bounds.max_x - 4.0f;  // station "4x"
  lab.h.click(right, CompSettingsLab::cy(rail), lab.build);
  EXPECT_EQ(lab.history.undo_count(), 0u);
  const float left = rail.bounds.min_x + 4.0f;  // station "1x"
  lab.h.click(left, CompSettingsLab::cy(rail), lab.build);
  EXPECT_EQ(lab.comp.config.msaa_sample_count, 1u);
  EXPECT_EQ(lab.history.undo_count(), 1u);
}

TEST(CompositionSettings, SwitchedOffRowsAreFadedAndIgnoreInput) {
  CompSettingsLab lab;
  lab.comp.config.msaa_enabled = false;
  lab.comp.config.motion_blur_enabled = false;
  lab.h.step(lab.build);
  const auto rail = lab.of_role(WidgetRole::RadioGroup).at(0);
  EXPECT_FALSE(rail.enabled);
  const auto fields = lab.of_role(WidgetRole::DragValue);
  ASSERT_GE(fields.size(), 4u);
  EXPECT_TRUE(fields[0].enabled);
  EXPECT_FALSE(fields[2].enabled) << "motion blur samples";
  EXPECT_FALSE(fields[3].enabled) << "shutter angle";
  lab.h.click(rail.bounds.min_x + 4.0f, CompSettingsLab::cy(rail), lab.build);
  lab.type_into(2, "8");
  EXPECT_EQ(lab.comp.config.msaa_sample_count, 4u);
  EXPECT_EQ(lab.comp.config.motion_blur_samples, 16u);
  EXPECT_EQ(lab.history.undo_count(), 0u);
}

TEST(CompositionSettings, TheMsaaSwitchCarriesItsNewValue) {
  CompSettingsLab lab;
  lab.h.step(lab.build);
  const auto switches = lab.of_role(WidgetRole::CheckBox);
  ASSERT_EQ(switches.size(), 2u);
  lab.h.click(CompSettingsLab::cx(switches[0]), CompSettingsLab::cy(switches[0]), lab.build);
  EXPECT_FALSE(lab.comp.config.msaa_enabled);
  EXPECT_TRUE(lab.comp.config.motion_blur_enabled);
  EXPECT_EQ(lab.history.undo_count(), 1u);
}

TEST(CompositionSettings, ASlowDragOfAWholeNumberFieldStillMovesIt) {
  CompSettingsLab lab;
  lab.h.step(lab.build);
  const auto field = lab.of_role(WidgetRole::DragValue).at(0);
  float x = CompSettingsLab::cx(field);
  const float y = CompSettingsLab::cy(field);
  lab.h.move(x, y);
  lab.h.step(lab.build);
  lab.h.button(x, y, true);
  lab.h.step(lab.build);
  // Past the drag threshold, then one point a frame at 0.25 a point.
  x += 8.0f;
  lab.h.move(x, y);
  lab.h.step(lab.build);
  const std::uint32_t after_threshold = lab.comp.config.width;
  for (int i = 0; i < 8; ++i) {
    x += 1.0f;
    lab.h.move(x, y);
    lab.h.step(lab.build);
  }
  lab.h.button(x, y, false);
  lab.h.step(lab.build);
  EXPECT_EQ(lab.comp.config.width, after_threshold + 2) << "eight points at 0.25 each";
}

TEST(CompositionSettings, TheCommandNormalisesTheSampleCount) {
  EXPECT_EQ(normalized_msaa_samples(1), 1u);
  for (std::uint32_t n : {0u, 2u, 4u, 8u, 16u}) EXPECT_EQ(normalized_msaa_samples(n), 4u) << n;
}

}  // namespace
}  // namespace quorble::ui::dialogs
