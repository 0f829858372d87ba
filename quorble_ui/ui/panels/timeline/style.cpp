#include "ui/panels/timeline/style.h"

#include <algorithm>
#include <cmath>

#include "ui/theme/tokens.h"

namespace quorble::ui::panels::timeline {

namespace {
std::uint8_t timeline_style_scale_channel(std::uint8_t channel, float k) {
  const float scaled = static_cast<float>(channel) * k + 0.5f;
  if (!(scaled > 0.0f)) return 0;
  return static_cast<std::uint8_t>(std::min(scaled, 255.0f));
}
}  // namespace

Color32 brighten(Color32 color, float k) noexcept {
  return {timeline_style_scale_channel(color.r, k), timeline_style_scale_channel(color.g, k),
          timeline_style_scale_channel(color.b, k), timeline_style_scale_channel(color.a, k)};
}

std::uint32_t to_draw_color(Color32 color) noexcept {
  auto unmul = [&](std::uint8_t c) -> std::uint32_t {
    if (color.a == 0) return 0;
    return std::min<std::uint32_t>(255, (static_cast<std::uint32_t>(c) * 255 + color.a / 2) / color.a);
  };
  // Packed as the toolkit's IM_COL32: red in the low byte.
  return unmul(color.r) | (unmul(color.g) << 8) | (unmul(color.b) << 16) |
         (static_cast<std::uint32_t>(color.a) << 24);
}

TimelineStyle build_timeline_style(const theme::AppTheme& theme, float row_density) {
  TimelineStyle st;
  const float s = theme.density.spare_size_1 / 22.0f;
  const float d = std::isnan(row_density) ? 1.0f : std::clamp(row_density, 0.5f, 1.5f);
  st.ui_scale = s;
  st.row_height = d * 22.0f * s;
  st.header_height = theme.density.spare_size_2;
  st.expander_width = 16.0f * s;
  st.switch_column_width = 18.0f * s;
  st.timing_readout_width = 58.0f * s;
  const float rh = st.row_height;
  st.name_font_size = std::min(12.5f * s, std::max(rh - 3.0f * s, 7.0f * s));
  st.secondary_font_size = std::min(11.5f * s, std::max(rh - 3.5f * s, 6.5f * s));
  st.small_font_size = std::min(10.5f * s, std::max(rh - 4.0f * s, 6.0f * s));
  st.icon_font_size = std::min(12.0f * s, std::max(rh - 3.0f * s, 7.0f * s));
  st.bar_height = std::max(rh - 4.0f * s, 8.0f * s);
  st.keyframe_radius = std::max((st.bar_height - 4.0f * s) * 0.45f, 3.0f * s);

  const auto& c = theme.core;
  const auto& t = theme.timeline;
  st.ruler_bg = c.surface_raised;
  st.panel_bg = c.surface_base;
  st.row_divider = c.divider_subtle;
  st.playhead = c.timeline_playhead;
  st.playhead_fill = t.playhead_fill;
  st.loop_region_fill = t.loop_region_fill;
  st.loop_region_stroke = t.loop_region_stroke;
  st.loop_label = t.loop_label;
  st.work_area_bg = t.work_area_bg;
  st.marquee_fill = t.marquee_fill;
  st.marquee_stroke = t.marquee_stroke;
  st.layer_bar_selected = t.layer_bar_selected;
  st.layer_bar_default = t.layer_bar_default;
  st.precomp_bar_selected = t.precomp_bar_selected;
  st.precomp_bar_default = t.precomp_bar_default;
  st.audio_duration_bg = t.audio_duration_bg;
  st.video_duration_bg = t.video_duration_bg;
  st.cache_disk = t.cache_disk;
  st.cache_gpu = t.cache_gpu;
  st.cache_ram = t.cache_ram;
  st.icon_muted = c.icon_muted;
  st.keyframe_selected = c.timeline_keyframe_selected;
  st.keyframe_default = c.timeline_keyframe_default;
  st.icon_active = c.icon_active;
  st.text_secondary = c.text_secondary;
  st.switch_on = c.icon_active;
  st.text_muted = c.text_muted;
  st.row_selected_bg = c.row_selected_bg;
  st.row_selected_bar = c.row_selected_bar;
  st.row_hover_bg = c.row_hover_bg;
  st.row_alt_bg = c.row_alt_bg;
  st.layer_row_bg = c.timeline_layer_bg;
  st.property_row_bg = c.timeline_property_bg;
  st.label_empty_bg = c.surface_panel;
  st.label_layer_bg = c.surface_raised;
  st.label_property_bg = brighten(c.surface_panel, 1.12f);
  st.label_selected_bg = brighten(c.row_selected_bg, 1.45f);
  st.column_divider = c.border_strong;
  st.column_divider_shadow = c.surface_base;
  st.switch_icon = c.icon_default;
  st.switch_icon_off = c.icon_muted;
  st.solo_on = c.timeline_keyframe_selected;
  st.solo_off = c.icon_muted;
  st.drop_indicator = c.row_selected_bar;
  st.label_row_divider = c.divider_subtle;
  st.ruler_major_tick = c.border_strong;
  st.label_muted_text = c.text_muted;
  st.track_bg = c.surface_base;
  st.border_subtle = c.border_subtle;
  return st;
}

}  // namespace quorble::ui::panels::timeline
