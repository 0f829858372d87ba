#include "ui/components/kit_theme.h"

#include <algorithm>

#include "core/base/numeric.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::components {

KitTheme kit_theme(const theme::AppTheme& t) {
  const theme::ThemeDensity& d = t.density;
  KitTheme k;
  k.control_height = d.control_size.y;
  k.icon_button_width = d.control_size.x;
  k.icon_button_height = d.control_size.y;
  k.icon_size = d.icon_size;
  k.font_size_body = d.body_text_size;
  k.font_size_small = d.small_text_size;
  k.font_size_detail = d.caption_text_size;
  k.font_size_heading = d.heading_text_size;
  k.row_min_height = d.field_height;
  k.label_width = d.label_width_base;
  k.axis_label_width = d.axis_label_width;
  k.value_field_min_width = d.value_field_width;
  k.color = t.core;
  return k;
}

KitTheme kit_theme(const toolkit::Context& context) {
  // Widgets ask for the theme many times per frame; it changes only between
  // frames (theme and scale are applied before a frame begins).
  struct Cache {
    uint64_t context = 0;
    uint64_t frame = 0;
    KitTheme theme;
  };
  thread_local Cache cache;
  const uint64_t frame = toolkit::frame_serial();
  if (cache.context != context.serial() || cache.frame != frame) {
    cache = {context.serial(), frame, kit_theme(theme::theme(context))};
  }
  return cache.theme;
}

Color32 scale_color(Color32 c, float factor) {
  const auto one = [&](uint8_t v) {
    const float r = core::round_half_away(static_cast<float>(v) * factor);
    return static_cast<uint8_t>(std::clamp(r, 0.0f, 255.0f));
  };
  return {one(c.r), one(c.g), one(c.b), one(c.a)};
}

}  // namespace quorble::ui::components
