#include "ui/theme/apply.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <limits>
#include <memory>

#include "editor_state/editor_state.h"
#include "editor_state/window.h"
#include "ui/toolkit/context.h"

namespace quorble::ui::theme {
namespace {

class FakeWindow : public editor_state::WindowHandle {
 public:
  FakeWindow(uint32_t w, uint32_t h, double factor) : size_{w, h}, factor_(factor) {}
  std::optional<editor_state::PhysicalPosition> outer_position() const override { return std::nullopt; }
  bool is_maximized() const override { return false; }
  editor_state::PhysicalSize inner_size() const override { return size_; }
  double scale_factor() const override { return factor_; }
  std::vector<editor_state::MonitorInfo> monitors() const override { return {}; }
  std::optional<editor_state::MonitorInfo> current_monitor() const override { return std::nullopt; }
  std::optional<editor_state::MonitorInfo> primary_monitor() const override { return std::nullopt; }
  void set_maximized(bool) override {}
  void request_inner_size(editor_state::PhysicalSize) override {}
  void set_outer_position(editor_state::PhysicalPosition) override {}

 private:
  editor_state::PhysicalSize size_;
  double factor_;
};

struct ImGuiOwner {
  ImGuiOwner() : context(ImGui::CreateContext()) { ImGui::GetIO().IniFilename = nullptr; }
  ~ImGuiOwner() { ImGui::DestroyContext(context); }
  ImGuiContext* context;
};

TEST(UiScale, AutomaticScaleFollowsTheWindowAgainstTheReferenceSize) {
  struct Case {
    uint32_t width, height;
    double factor;
    float expected;
  };
  const Case cases[] = {
      {1920, 1080, 1.0, 1.0f},    {1100, 700, 1.0, 0.859375f}, {1024, 640, 1.0, 0.85f},
      {2880, 1800, 2.0, 0.96f},   {2000, 1200, 2.0, 0.85f},    {0, 0, 1.0, 1.0f},
      {0, 0, 2.0, 0.96f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(automatic_ui_scale(c.width, c.height, c.factor), c.expected)
        << c.width << " x " << c.height << " at " << c.factor;
  }
}

TEST(UiScale, ManualScaleIsClampedAndNonFiniteFallsBackToOne) {
  using editor_state::UiScaleMode;
  struct Case {
    float manual;
    float expected;
  };
  const Case cases[] = {{3.0f, 2.0f},
                        {0.5f, 0.85f},
                        {1.3f, 1.3f},
                        {std::numeric_limits<float>::quiet_NaN(), 1.0f},
                        {std::numeric_limits<float>::infinity(), 1.0f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(ui_scale_for_mode(UiScaleMode::Manual, c.manual, 0.9f), c.expected) << c.manual;
  }
  EXPECT_FLOAT_EQ(ui_scale_for_mode(UiScaleMode::Auto, 3.0f, 0.9f), 0.9f);
}

TEST(UiScale, SmallChangesAreRecordedButNotAppliedAndLargerOnesRescaleTheStyle) {
  ImGuiOwner imgui;
  toolkit::Context context(imgui.context);
  editor_state::EditorState state;
  state.ui_scale_mode = editor_state::UiScaleMode::Manual;
  state.ui_scale = 0.995f;
  update_ui_scale_for_window(context, FakeWindow(1920, 1080, 1.0), state);
  EXPECT_FLOAT_EQ(state.effective_ui_scale, 0.995f);
  EXPECT_FLOAT_EQ(current_ui_scale(context), 1.0f);

  state.ui_scale_mode = editor_state::UiScaleMode::Auto;
  update_ui_scale_for_window(context, FakeWindow(1100, 700, 1.0), state);
  EXPECT_FLOAT_EQ(state.effective_ui_scale, 0.859375f);
  EXPECT_FLOAT_EQ(current_ui_scale(context), 0.859375f);
  const AppTheme scaled = theme(context);
  EXPECT_EQ(scaled.density, ThemeDensity::for_scale(0.859375f));
  // The style record and the toolkit's own style both follow.
  EXPECT_FLOAT_EQ(context.style().spacing.item_spacing_x, scaled.density.item_spacing.x);
  ImGui::SetCurrentContext(imgui.context);
  EXPECT_FLOAT_EQ(ImGui::GetStyle().ItemSpacing.x, scaled.density.item_spacing.x);
}

TEST(ContextMemory, AnEntryOfAnotherTypeReadsAsAbsent) {
  toolkit::Context context;
  context.set<int>(7, 3);
  EXPECT_EQ(context.get<int>(7), 3);
  EXPECT_EQ(context.get<float>(7), std::nullopt);
  EXPECT_EQ(context.get<int>(8), std::nullopt);
  context.set<float>(7, 2.5f);
  EXPECT_EQ(context.get<int>(7), std::nullopt);
  EXPECT_EQ(context.get<float>(7), 2.5f);
}

TEST(ReducedMotion, DurationsAndAnimationTimeFollowTheFlag) {
  toolkit::Context context;
  EXPECT_FLOAT_EQ(motion_duration(context, 0.14f), 0.14f);
  // The first call sets the animation time even with motion on.
  set_reduced_motion(context, false);
  EXPECT_FLOAT_EQ(context.style().animation_time, 0.12f);
  set_reduced_motion(context, true);
  EXPECT_FLOAT_EQ(context.style().animation_time, 0.0f);
  EXPECT_FLOAT_EQ(motion_duration(context, 0.28f), 0.0f);
  set_reduced_motion(context, false);
  EXPECT_FLOAT_EQ(motion_duration(context, 0.18f), 0.18f);
}

TEST(ApplyTheme, TokensBecomeTheStyleRecordAndStraightAlphaInTheToolkit) {
  ImGuiOwner imgui;
  toolkit::Context context(imgui.context);
  EXPECT_EQ(theme(context), AppTheme::dark_with_density(ThemeDensity::for_scale(1.0f)));

  ThemeDensity density;
  density.corner_radius = 4.7f;
  AppTheme t = AppTheme::constant_tokens(density);
  t.core.selection_fill = {34, 34, 34, 34};  // premultiplied white at alpha 34
  t.core.surface_panel = {40, 41, 42, 255};
  apply_theme(context, t);

  EXPECT_EQ(theme(context), t);
  const toolkit::Style style = context.style();
  EXPECT_EQ(style.visuals.window_fill, t.core.surface_panel);
  EXPECT_EQ(style.visuals.text_edit_bg, t.core.input_bg);
  EXPECT_EQ(style.visuals.selection_stroke, (toolkit::Stroke{0.0f, t.core.selection_stroke}));
  EXPECT_EQ(style.visuals.window_corner_radius, 4);
  EXPECT_EQ(style.visuals.inactive.background_stroke, (toolkit::Stroke{1.0f, t.core.border_subtle}));
  EXPECT_EQ(style.visuals.hovered.fill, t.core.surface_hover);
  EXPECT_FLOAT_EQ(style.visuals.active.corner_radius, 1.0f);
  EXPECT_FLOAT_EQ(style.spacing.scroll.bar_width, 6.0f);
  EXPECT_FLOAT_EQ(style.spacing.interact_size_y, std::max(density.control_size.y, density.row_height));
  EXPECT_EQ(style.text.text_style(TextStyle::Body).size, density.body_text_size);

  ImGui::SetCurrentContext(imgui.context);
  const ImVec4 selected = ImGui::GetStyle().Colors[ImGuiCol_TextSelectedBg];
  EXPECT_FLOAT_EQ(selected.x, 1.0f);
  EXPECT_FLOAT_EQ(selected.w, 34.0f / 255.0f);
  EXPECT_FLOAT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x, 40.0f / 255.0f);
  EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowRounding, 4.0f);
}

}  // namespace
}  // namespace quorble::ui::theme
