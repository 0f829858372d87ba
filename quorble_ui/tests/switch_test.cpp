// The switch, in the headless kit harness.
#include "ui/components/switch.h"

#include <SDL.h>
#include <imgui.h>

#include <gtest/gtest.h>

#include "kit_harness.h"

namespace quorble::ui::components {
namespace {

using testing::KitHarness;

struct Sample {
  SwitchState state = SwitchState::Off;
  bool disabled = false;
  bool compact = false;
  std::string label = "Enabled";
  SwitchResponse last;
  std::optional<bool> asked;

  void draw(toolkit::Context& ui) {
    if (disabled) ImGui::BeginDisabled();
    last = switch_sized_labeled(ui, "sample_switch", state, compact, label);
    if (disabled) ImGui::EndDisabled();
    if (last.new_value) asked = last.new_value;
  }
};

std::pair<float, float> centre(const toolkit::WidgetResponse& r) {
  return {(r.rect.min_x + r.rect.max_x) * 0.5f, (r.rect.min_y + r.rect.max_y) * 0.5f};
}

TEST(Switch, GeometryAtScaleOne) {
  const SwitchGeometry regular = switch_geometry(24.0f, false);
  EXPECT_FLOAT_EQ(regular.width, 34.8f);
  EXPECT_FLOAT_EQ(regular.height, 18.72f);
  const SwitchGeometry compact = switch_geometry(24.0f, true);
  EXPECT_FLOAT_EQ(compact.width, 29.28f);
  EXPECT_FLOAT_EQ(compact.height, 16.08f);
}

TEST(Switch, ClicksAskForTheNextValue) {
  struct Case {
    SwitchState state;
    std::optional<bool> asked;
  };
  const Case cases[] = {{SwitchState::Off, true},
                        {SwitchState::On, false},
                        {SwitchState::Mixed, true},
                        {SwitchState::Unavailable, std::nullopt}};
  for (const Case& c : cases) {
    KitHarness h;
    Sample s;
    s.state = c.state;
    h.step([&] { s.draw(h.ui()); });
    const auto [x, y] = centre(s.last.response);
    h.click(x, y, [&] { s.draw(h.ui()); });
    EXPECT_EQ(s.asked, c.asked) << static_cast<int>(c.state);
    // The caller's value is never changed by the switch.
    EXPECT_EQ(s.state, c.state);
  }
}

TEST(Switch, UnavailableReportsDisabledAndUnchecked) {
  KitHarness h;
  Sample s;
  s.state = SwitchState::Unavailable;
  h.step([&] { s.draw(h.ui()); });
  const auto info = toolkit::find_widget_info(h.ui(), s.last.response.id);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->role, toolkit::WidgetRole::CheckBox);
  EXPECT_FALSE(info->enabled);
  EXPECT_EQ(info->checked, false);
}

TEST(Switch, ADisabledUiIgnoresClicksAndEnter) {
  KitHarness h;
  Sample s;
  s.disabled = true;
  h.step([&] { s.draw(h.ui()); });
  const auto [x, y] = centre(s.last.response);
  h.click(x, y, [&] { s.draw(h.ui()); });
  h.tap(SDLK_RETURN, SDL_SCANCODE_RETURN, [&] { s.draw(h.ui()); });
  EXPECT_FALSE(s.asked.has_value());
}

TEST(Switch, EnterTogglesAFocusedSwitchAndSpaceDoesNot) {
  KitHarness h;
  Sample s;
  h.step([&] { s.draw(h.ui()); });
  const auto [x, y] = centre(s.last.response);
  h.click(x, y, [&] { s.draw(h.ui()); });
  ASSERT_TRUE(s.last.response.has_focus);
  s.asked.reset();
  h.tap(SDLK_SPACE, SDL_SCANCODE_SPACE, [&] { s.draw(h.ui()); });
  EXPECT_FALSE(s.asked.has_value());
  h.tap(SDLK_RETURN, SDL_SCANCODE_RETURN, [&] { s.draw(h.ui()); });
  EXPECT_EQ(s.asked, true);
}

TEST(Switch, IdentityComesFromTheSaltNotTheLabel) {
  KitHarness h;
  Sample s;
  h.step([&] { s.draw(h.ui()); });
  const auto id = s.last.response.id;
  const auto [x, y] = centre(s.last.response);
  h.click(x, y, [&] { s.draw(h.ui()); });
  s.label = "有効";
  h.step([&] { s.draw(h.ui()); });
  EXPECT_EQ(s.last.response.id, id);
  EXPECT_TRUE(s.last.response.has_focus);
}

TEST(Switch, TrackColours) {
  KitHarness h;
  const KitTheme k = kit_theme(h.ui());
  EXPECT_EQ(switch_track_color(k, SwitchState::On, true, true), scale_color(k.color.border_strong, 0.9f));
  EXPECT_EQ(switch_track_color(k, SwitchState::On, false, false), dimmed(k.color.surface_active));
  EXPECT_EQ(switch_track_color(k, SwitchState::Mixed, true, true), k.color.surface_raised);
  EXPECT_EQ(switch_track_color(k, SwitchState::Unavailable, false, true), dimmed(k.color.input_bg));
  EXPECT_EQ(scale_color({100, 50, 201, 255}, 0.42f), (Color32{42, 21, 84, 107}));
  EXPECT_EQ(scale_color({250, 250, 250, 255}, 1.1f), (Color32{255, 255, 255, 255}));
}

}  // namespace
}  // namespace quorble::ui::components
