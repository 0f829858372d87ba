#pragma once

// Text by text style. The renderer bakes one font per size (the theme's
// sizes already hold the UI scale) and family between frames; during a frame
// a widget asks for the font of a text style or a size. A size the atlas
// lacks draws this frame with the nearest baked font of its family, scaled,
// and is requested: the renderer bakes it before the next frame.

#include <vector>

#include "ui/theme/style.h"

struct ImFont;

namespace quorble::ui::toolkit {

class Context;

struct BakedFont {
  theme::FontId id;
  ImFont* font = nullptr;
};

// At most this many fonts are baked at once: the text styles' own sizes
// come first, requests beyond the limit are drawn scaled.
inline constexpr size_t kMaxBakedFonts = 12;

// Sizes closer than this (points) share a baked font.
inline constexpr float kFontSizeTolerance = 0.01f;

// The renderer records what the atlas now holds; the requests are cleared.
void set_baked_fonts(Context& context, std::vector<BakedFont> fonts);
std::vector<BakedFont> baked_fonts(const Context& context);

// The font for the id (see above); null before the first bake.
ImFont* font_for(Context& context, theme::FontId id);
inline ImFont* font_for_size(Context& context, float size, theme::FontFamily family = theme::FontFamily::Proportional) {
  return font_for(context, {size, family});
}
// The font of a text style of the context's style record.
ImFont* text_style_font(Context& context, theme::TextStyle style);

// The fonts the renderer bakes next: the text styles' fonts, the detail
// size, then what was requested since the last bake, without repeats and at
// most kMaxBakedFonts. `detail_size` is the theme's caption size.
std::vector<theme::FontId> fonts_to_bake(const Context& context, float detail_size);
// Whether a font was requested that the atlas lacks.
bool fonts_requested(const Context& context);

}  // namespace quorble::ui::toolkit
