#include "ui/inspector/widgets/keyframe_button.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "command/actions/keyframe.h"
#include "core/base/numeric.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/i18n/lookup.h"
#include "ui/theme/apply.h"
#include "ui/theme/tokens.h"
#include "ui/toolkit/style.h"

namespace quorble::ui::inspector {

double frame_snapped_time(double time, std::uint32_t frame_rate) {
  if (frame_rate == 0) return time;
  const double fps = static_cast<double>(frame_rate);
  return core::round_half_away(time * fps) / fps;
}

bool has_keyframe_at_time(const core::Composition& composition, core::EntityId layer, std::string_view address,
                          double current_time) {
  const auto keyframes = composition.get_keyframes(layer, address);
  if (!keyframes) return false;
  const double snapped = frame_snapped_time(current_time, composition.config.frame_rate);
  return std::any_of(keyframes->begin(), keyframes->end(),
                     [&](const core::Keyframe& k) { return std::abs(k.time - snapped) < 0.001; });
}

namespace {

command::CommandPtr keyframe_add_command(core::EntityId layer, std::string address, float value, double time) {
  core::Keyframe keyframe;
  keyframe.time = time;
  keyframe.value = value;
  keyframe.ease_in = core::Vec2{1.0f, 1.0f};
  keyframe.ease_out = core::Vec2{0.0f, 0.0f};
  keyframe.interpolation = core::InterpolationType::Linear;
  return std::make_unique<command::AddKeyframeCommand>(layer, std::move(address), keyframe);
}

}  // namespace

void execute_keyframe_commands(core::Composition& composition, command::CommandHistory& history,
                               editor_state::EditorState& state, std::vector<command::CommandPtr> commands) {
  if (commands.empty()) return;
  command::CommandPtr command;
  if (commands.size() == 1) {
    command = std::move(commands.front());
  } else {
    command = std::make_unique<command::CommandGroup>("ToggleKeyframes", std::move(commands));
  }
  if (history.execute(std::move(command), composition)) state.repaint_requested = true;
}

void toggle_keyframe_targets_at_time(core::Composition& composition, command::CommandHistory& history,
                                     editor_state::EditorState& state, const std::vector<KeyframeTarget>& targets) {
  const double now = state.current_time;
  const bool remove = std::any_of(targets.begin(), targets.end(), [&](const KeyframeTarget& t) {
    return has_keyframe_at_time(composition, t.entity, t.address, now);
  });
  std::vector<command::CommandPtr> commands;
  for (const KeyframeTarget& target : targets) {
    if (!remove) {
      commands.push_back(keyframe_add_command(target.entity, target.address, target.value, now));
    } else if (has_keyframe_at_time(composition, target.entity, target.address, now)) {
      commands.push_back(std::make_unique<command::RemoveKeyframeCommand>(target.entity, target.address, now));
    }
  }
  execute_keyframe_commands(composition, history, state, std::move(commands));
}

void toggle_keyframes_at_time(core::Composition& composition, command::CommandHistory& history,
                              editor_state::EditorState& state, core::EntityId layer,
                              const std::vector<std::pair<std::string, float>>& addresses) {
  std::vector<KeyframeTarget> targets;
  targets.reserve(addresses.size());
  for (const auto& [address, value] : addresses) targets.push_back(KeyframeTarget{layer, address, value});
  toggle_keyframe_targets_at_time(composition, history, state, targets);
}

float quantize_color_channel(float value) {
  const double v = std::clamp(static_cast<double>(value), 0.0, 1.0) * 255.0;
  return static_cast<float>(std::min(core::round_half_away(v), 255.0) / 255.0);
}

void toggle_color_keyframe_at_time(core::Composition& composition, command::CommandHistory& history,
                                   editor_state::EditorState& state, core::EntityId layer, std::string_view property,
                                   core::Color color) {
  const double now = state.current_time;
  const std::string base(property);
  const std::string channels[4] = {base + ".r", base + ".g", base + ".b", base + ".a"};
  bool remove = false;
  for (const std::string& channel : channels) remove = remove || has_keyframe_at_time(composition, layer, channel, now);
  remove = remove || has_keyframe_at_time(composition, layer, base, now);
  std::vector<command::CommandPtr> commands;
  if (remove) {
    commands.push_back(std::make_unique<command::RemoveKeyframeCommand>(layer, base, now));
  } else {
    const float values[4] = {color.r, color.g, color.b, color.a};
    for (int i = 0; i < 4; ++i) {
      commands.push_back(keyframe_add_command(layer, channels[i], quantize_color_channel(values[i]), now));
    }
  }
  execute_keyframe_commands(composition, history, state, std::move(commands));
}

KeyframeButtonGeometry keyframe_button_geometry(const toolkit::Rect& slot, float s) {
  KeyframeButtonGeometry g;
  g.cx = (slot.min_x + slot.max_x) * 0.5f;
  g.cy = (slot.min_y + slot.max_y) * 0.5f;
  const float w = 18.0f * s;
  const float h = 15.0f * s;
  g.box = toolkit::Rect{g.cx - w * 0.5f, g.cy - h * 0.5f, g.cx + w * 0.5f, g.cy + h * 0.5f};
  g.radius = std::clamp(std::min(w, h) * 0.38f, 3.5f * s, 6.0f * s);
  return g;
}

KeyframeButtonColors keyframe_button_colors(bool has_keyframe, bool active, bool hovered) {
  KeyframeButtonColors c;
  c.fill = has_keyframe ? theme::Color32{215, 215, 215, 255} : theme::Color32{0, 0, 0, 0};
  if (!active) {
    c.outline = theme::Color32{100, 100, 100, 255};
  } else {
    c.outline = hovered ? theme::Color32{240, 240, 240, 255} : theme::Color32{175, 175, 175, 255};
  }
  return c;
}

toolkit::WidgetResponse draw_keyframe_toggle_button_in_slot(toolkit::Context& ui, bool english, bool has_keyframe,
                                                            bool active, const toolkit::WidgetResponse& slot) {
  const theme::AppTheme t = theme::theme(ui);
  const float s = t.density.icon_size / 12.0f;
  const KeyframeButtonGeometry g = keyframe_button_geometry(slot.rect, s);
  if (toolkit::rect_visible(g.box)) {
    const KeyframeButtonColors colors = keyframe_button_colors(has_keyframe, active, slot.hovered);
    const ImVec2 points[4] = {ImVec2(g.cx, g.cy - g.radius), ImVec2(g.cx + g.radius, g.cy),
                              ImVec2(g.cx, g.cy + g.radius), ImVec2(g.cx - g.radius, g.cy)};
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (colors.fill.a != 0) {
      draw->AddConvexPolyFilled(points, 4, ImGui::ColorConvertFloat4ToU32(toolkit::straight_alpha(colors.fill)));
    }
    // The outline keeps its 1-point width at every density.
    draw->AddPolyline(points, 4, ImGui::ColorConvertFloat4ToU32(toolkit::straight_alpha(colors.outline)),
                      ImDrawFlags_Closed, 1.0f);
  }
  const auto language = english ? editor_state::UiLanguage::English : editor_state::UiLanguage::Japanese;
  toolkit::hover_text(slot, has_keyframe ? i18n::tr(language, "keyframe.remove") : i18n::tr(language, "keyframe.add"));
  return slot;
}

}  // namespace quorble::ui::inspector
