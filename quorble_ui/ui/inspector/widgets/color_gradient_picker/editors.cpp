// The small editors the colour popup and the stop editor are built from:
// the hue ring and triangle, the alpha and hex rows, and the gradient
// numbers that stand back while several targets disagree.

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "editor_state/editor_state.h"
#include "ui/inspector/input_bounds.h"
#include "ui/inspector/widgets/color_gradient_picker/color_gradient_picker.h"
#include "ui/inspector/widgets/color_gradient_picker/picker_internal.h"
#include "ui/components/action.h"
#include "ui/components/form.h"
#include "ui/components/property_grid.h"
#include "ui/i18n/labels.h"
#include "ui/i18n/lookup.h"
#include "ui/toolkit/style.h"

namespace quorble::ui::inspector {

namespace {

constexpr uint64_t kWheelHueSalt = 0x776865656c687565ULL;
constexpr uint64_t kWheelGrabSalt = 0x776865656c677262ULL;
constexpr uint64_t kWheelAreaSalt = 0x776865656c617265ULL;
constexpr uint64_t kMixedButtonSalt = 0x6d69786564627574ULL;
constexpr int kWheelSegments = 72;

ImU32 wheel_vertex_color(float hue) {
  core::Color c{0.0f, 0.0f, 0.0f, 1.0f};
  set_rgb_from_hsv(c, {hue, 1.0f, 1.0f});
  return mesh_color(c);
}

void paint_color_wheel(const toolkit::Context& ui, const ColorWheelGeometry& g, const Hsv& hsv,
                       const core::Color& color) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  const float two_pi = 2.0f * std::numbers::pi_v<float>;
  // 1. The ring: one quad per segment, each edge in its own hue.
  dl->PrimReserve(kWheelSegments * 6, kWheelSegments * 4);
  for (int i = 0; i < kWheelSegments; ++i) {
    const float h0 = static_cast<float>(i) / kWheelSegments;
    const float h1 = static_cast<float>(i + 1) / kWheelSegments;
    const float a0 = h0 * two_pi - std::numbers::pi_v<float> * 0.5f;
    const float a1 = h1 * two_pi - std::numbers::pi_v<float> * 0.5f;
    const ImU32 c0 = wheel_vertex_color(h0);
    const ImU32 c1 = wheel_vertex_color(h1);
    const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    dl->PrimWriteVtx(ImVec2(g.cx + std::cos(a0) * g.outer, g.cy + std::sin(a0) * g.outer), uv, c0);
    dl->PrimWriteVtx(ImVec2(g.cx + std::cos(a1) * g.outer, g.cy + std::sin(a1) * g.outer), uv, c1);
    dl->PrimWriteVtx(ImVec2(g.cx + std::cos(a1) * g.inner, g.cy + std::sin(a1) * g.inner), uv, c1);
    dl->PrimWriteVtx(ImVec2(g.cx + std::cos(a0) * g.inner, g.cy + std::sin(a0) * g.inner), uv, c0);
    dl->PrimWriteIdx(base);
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1));
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
    dl->PrimWriteIdx(base);
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 3));
  }
  // 2. The triangle: pure hue, white, black.
  core::Color top{0.0f, 0.0f, 0.0f, 1.0f};
  set_rgb_from_hsv(top, {hsv.h, 1.0f, 1.0f});
  dl->PrimReserve(3, 3);
  const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  dl->PrimWriteVtx(ImVec2(g.hue_x, g.hue_y), uv, mesh_color(top));
  dl->PrimWriteVtx(ImVec2(g.white_x, g.white_y), uv, mesh_color(core::Color{1.0f, 1.0f, 1.0f, 1.0f}));
  dl->PrimWriteVtx(ImVec2(g.black_x, g.black_y), uv, mesh_color(core::Color{0.0f, 0.0f, 0.0f, 1.0f}));
  dl->PrimWriteIdx(base);
  dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1));
  dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
  const ImU32 stroke = theme_u32(ui.style().visuals.noninteractive.background_stroke.color);
  dl->AddTriangle(ImVec2(g.hue_x, g.hue_y), ImVec2(g.white_x, g.white_y), ImVec2(g.black_x, g.black_y), stroke, 1.0f);
  // 3. The hue marker.
  const ImU32 white = mesh_color(core::Color{1.0f, 1.0f, 1.0f, 1.0f});
  const ImU32 black = mesh_color(core::Color{0.0f, 0.0f, 0.0f, 1.0f});
  const float ha = hsv.h * two_pi - std::numbers::pi_v<float> * 0.5f;
  const float mid = (g.outer + g.inner) * 0.5f;
  const ImVec2 hp(g.cx + std::cos(ha) * mid, g.cy + std::sin(ha) * mid);
  dl->AddCircle(hp, 5.0f, white, 0, 2.0f);
  dl->AddCircle(hp, 6.0f, black, 0, 1.0f);
  // 4. The colour marker.
  const auto [mx, my] = wheel_color_marker(g, hsv.s, hsv.v);
  dl->AddCircleFilled(ImVec2(mx, my), 5.0f, mesh_color(color), 0);
  dl->AddCircle(ImVec2(mx, my), 5.5f, white, 0, 2.0f);
  dl->AddCircle(ImVec2(mx, my), 6.5f, black, 0, 1.0f);
}

}  // namespace

// ---- Shared helpers --------------------------------------------------------------

ImU32 mesh_color(const core::Color& color) { return theme_u32(color32(color)); }
ImU32 theme_u32(theme::Color32 premultiplied) {
  return ImGui::ColorConvertFloat4ToU32(toolkit::straight_alpha(premultiplied));
}

std::string inspector_label(const editor_state::EditorState& state, std::string_view label) {
  const auto language =
      state.inspector_properties_follow_ui_language ? state.ui_language : editor_state::UiLanguage::English;
  return i18n::property_label(language, label);
}

toolkit::WidgetId color_value_memory_id(std::string_view key, core::EntityId entity, std::string_view property) {
  constexpr uint64_t kRoot = 0x636f6c6f7276616cULL;
  const uint64_t packed = (static_cast<uint64_t>(entity.index()) << 32) | entity.version();
  const toolkit::WidgetId k = toolkit::salt_id(toolkit::child_id(0, kRoot), key);
  return toolkit::child_id(toolkit::salt_id(k, property), packed);
}

toolkit::MemoryKey color_wheel_hue_key(toolkit::WidgetId wheel) { return toolkit::child_id(wheel, kWheelHueSalt); }
toolkit::MemoryKey color_wheel_grab_key(toolkit::WidgetId wheel) { return toolkit::child_id(wheel, kWheelGrabSalt); }
toolkit::WidgetId hex_row_id(toolkit::WidgetId wheel) { return toolkit::child_id(wheel, 0x68657872ULL); }

// ---- The wheel -----------------------------------------------------------------

bool custom_hsv_picker(toolkit::Context& ui, toolkit::WidgetId id, core::Color& color) {
  const float side = color_wheel_side(toolkit::available_width());
  const toolkit::WidgetResponse r =
      toolkit::allocate_exact(side, side, toolkit::child_id(id, kWheelAreaSalt), toolkit::Sense::ClickAndDrag);
  const ColorWheelGeometry g = color_wheel_geometry(r.rect);
  const toolkit::MemoryKey hue_key = color_wheel_hue_key(id);
  const toolkit::MemoryKey grab_key = color_wheel_grab_key(id);
  Hsv hsv = color_to_hsv(color, ui.get<float>(hue_key));
  const ImGuiIO& io = ImGui::GetIO();
  // The press decides what the gesture holds, wherever the pointer goes.
  if (r.is_pointer_button_down_on && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    const ImVec2 p = io.MouseClickedPos[0];
    ui.set(grab_key, static_cast<uint8_t>(wheel_grab_at(g, p.x, p.y)));
  }
  bool changed = false;
  const auto grab = static_cast<WheelGrab>(ui.get<uint8_t>(grab_key).value_or(0));
  const bool active = r.is_pointer_button_down_on || r.clicked || r.dragged;
  if (active && grab != WheelGrab::Nothing && r.interact_pointer) {
    const auto [x, y] = *r.interact_pointer;
    if (!std::isnan(x) && !std::isnan(y)) {
      if (grab == WheelGrab::Ring) {
        hsv.h = wheel_hue_at(g, x, y);
      } else {
        std::tie(hsv.s, hsv.v) = wheel_saturation_value_at(g, x, y);
      }
      const core::Color before = color;
      set_rgb_from_hsv(color, hsv);
      changed = !(before == color);
    }
  }
  if (r.drag_stopped || r.clicked || !ImGui::IsMouseDown(ImGuiMouseButton_Left)) ui.remove(grab_key);
  ui.set(hue_key, hsv.h);
  if (toolkit::rect_visible(r.rect)) paint_color_wheel(ui, g, hsv, color);
  // Named by the colour it holds, for assistive tools and tests.
  toolkit::record_widget_info(ui, {.id = r.id, .role = toolkit::WidgetRole::Slider, .label = hex_color_text(color),
                                   .enabled = r.enabled});
  return changed;
}

std::optional<WheelGrab> color_wheel_grab(const toolkit::Context& ui, toolkit::WidgetId wheel) {
  const auto v = ui.get<uint8_t>(color_wheel_grab_key(wheel));
  if (!v) return std::nullopt;
  return static_cast<WheelGrab>(*v);
}

std::optional<float> color_wheel_hue(const toolkit::Context& ui, toolkit::WidgetId wheel) {
  return ui.get<float>(color_wheel_hue_key(wheel));
}

// ---- Alpha and hex rows --------------------------------------------------------

bool color_alpha_row(toolkit::Context& ui, std::string_view label, core::Color& color) {
  bool changed = false;
  components::property_row(ui, 0, label, [&] {
    double shown = static_cast<double>(color.a) * 100.0;
    toolkit::DragValue d;
    d.value = &shown;
    d.speed = 0.5;
    d.min = 0.0;
    d.max = 100.0;
    d.decimals = 1;
    d.suffix = "%";
    if (components::add_drag_value(ui, d).changed) {
      color.a = static_cast<float>(shown / 100.0);
      changed = true;
    }
  });
  return changed;
}

bool hex_color_editor(toolkit::Context& ui, toolkit::WidgetId id, core::Color& color,
                      editor_state::UiLanguage language) {
  bool changed = false;
  std::string text = ui.get<std::string>(id).value_or(hex_color_text(color));
  components::property_row(ui, 0, i18n::tr(language, "color.hex"), [&] {
    toolkit::push_scope(id);
    const toolkit::WidgetResponse field = components::add_text_edit_singleline(ui, text, 104.0f);
    if (field.changed) {
      if (const auto bytes = parse_hex_color_text(text)) {
        color.r = static_cast<float>((*bytes)[0]) / 255.0f;
        color.g = static_cast<float>((*bytes)[1]) / 255.0f;
        color.b = static_cast<float>((*bytes)[2]) / 255.0f;
        changed = true;
      }
    } else if (!field.has_focus) {
      text = hex_color_text(color);
    }
    const components::KitTheme k = components::kit_theme(ui);
    const std::string_view copy_label = i18n::tr(language, "color.copy_hex");
    const toolkit::WidgetResponse copy = components::icon_action_sized(
        ui, kCopyGlyph, std::nullopt, true, copy_label, k.icon_button_width, k.row_height(), 13.0f);
    if (copy.clicked) SDL_SetClipboardText(hex_color_text(color).c_str());
    toolkit::pop_scope();
  });
  ui.set(id, text);
  return changed;
}

// ---- Nested numbers --------------------------------------------------------------

bool edit_nested_number(toolkit::Context& ui, core::EntityId entity, std::string_view property,
                        std::string_view sub_key, float& value, bool mixed, const InputBounds& bounds,
                        std::optional<std::string_view> suffix) {
  const toolkit::WidgetId id =
      toolkit::salt_id(color_value_memory_id("color_value_mixed_number", entity, property), sub_key);
  if (mixed && !ui.get<bool>(id).value_or(false)) {
    const toolkit::WidgetResponse r =
        toolkit::allocate_exact(56.0f, 18.0f, toolkit::child_id(id, kMixedButtonSalt), toolkit::Sense::Click);
    if (toolkit::rect_visible(r.rect)) {
      const components::KitTheme k = components::kit_theme(ui);
      components::paint_value_field_rect(ui, r.rect, r.hovered, false);
      const toolkit::TextSize ts = toolkit::measure_text("-", k.font_size_body);
      toolkit::paint_text((r.rect.min_x + r.rect.max_x - ts.width) * 0.5f, (r.rect.min_y + r.rect.max_y - ts.height) * 0.5f,
                          "-", k.font_size_body, k.color.text_primary, r.rect);
    }
    toolkit::record_widget_info(ui, {.id = r.id, .role = toolkit::WidgetRole::Button, .label = "-", .enabled = r.enabled});
    if (r.clicked) ui.set(id, true);
    return false;
  }
  double shown = static_cast<double>(value);
  toolkit::DragValue d;
  d.value = &shown;
  configure_drag(d, bounds);
  d.speed = 1.0;
  if (suffix) d.suffix = std::string(*suffix);
  toolkit::push_scope(id);
  const bool changed = components::add_drag_value(ui, d).changed;
  toolkit::pop_scope();
  if (!changed) return false;
  value = static_cast<float>(shown);
  return true;
}

// ---- The solid colour ------------------------------------------------------------

bool solid_color_picker(toolkit::Context& ui, core::EntityId entity, std::string_view property, core::Color& color,
                        bool allow_alpha, const editor_state::EditorState& state) {
  const toolkit::WidgetId wheel = toolkit::salt_id(color_value_memory_id("color_value_hsv_picker", entity, property),
                                                   "solid");
  bool changed = custom_hsv_picker(ui, wheel, color);
  if (allow_alpha) changed |= color_alpha_row(ui, inspector_label(state, "Alpha"), color);
  changed |= hex_color_editor(ui, hex_row_id(wheel), color, state.ui_language);
  return changed;
}

}  // namespace quorble::ui::inspector
