#pragma once

// The timeline's per-frame style: sizes from the UI scale and the row
// density, colours from the theme. Colours stay premultiplied here so that
// brightening scales all four channels; they become the toolkit's straight
// alpha only at the draw call.

#include <cstdint>

#include "ui/theme/color.h"

namespace quorble::ui::theme {
struct AppTheme;
}

namespace quorble::ui::panels::timeline {

using theme::Color32;

// Each channel, alpha included, × k, + 0.5, truncated, capped at 255.
Color32 brighten(Color32 color, float k) noexcept;
// The toolkit's packed straight-alpha colour of a premultiplied one.
std::uint32_t to_draw_color(Color32 color) noexcept;

struct TimelineStyle {
  float row_height = 22.0f;
  float header_height = 18.0f;
  float ui_scale = 1.0f;
  float expander_width = 16.0f;
  float switch_column_width = 18.0f;
  float timing_readout_width = 58.0f;
  float name_font_size = 12.5f;
  float secondary_font_size = 11.5f;
  float small_font_size = 10.5f;
  float icon_font_size = 12.0f;
  float bar_height = 18.0f;
  float keyframe_radius = 6.3f;
  Color32 ruler_bg, panel_bg, row_divider, playhead;
  Color32 playhead_fill, loop_region_fill, loop_region_stroke, loop_label, work_area_bg, marquee_fill,
      marquee_stroke, layer_bar_selected, layer_bar_default, precomp_bar_selected, precomp_bar_default,
      audio_duration_bg, video_duration_bg, cache_disk, cache_gpu, cache_ram;
  Color32 icon_muted, keyframe_selected, keyframe_default, icon_active, text_secondary, switch_on, text_muted;
  Color32 row_selected_bg, row_selected_bar, row_hover_bg, row_alt_bg, layer_row_bg, property_row_bg;
  Color32 label_empty_bg, label_layer_bg, label_property_bg, label_selected_bg;
  Color32 column_divider, column_divider_shadow, switch_icon, switch_icon_off, solo_on, solo_off, drop_indicator;
  Color32 label_row_divider, ruler_major_tick, label_muted_text, track_bg, border_subtle;
};

// `row_density` is clamped to [0.5, 1.5]; a value that is not a number
// counts as 1.
TimelineStyle build_timeline_style(const theme::AppTheme& theme, float row_density);

}  // namespace quorble::ui::panels::timeline
