#pragma once

// The UI's fonts: found through fontconfig first, then in the usual file
// lists; the proportional family falls back from the Japanese font to the
// Latin one to colour emoji. Glyph ranges come from the texts the UI shows,
// and the atlas is baked per text size times UI scale between frames.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "ui/theme/style.h"

struct ImFontAtlas;
struct ImFont;

namespace quorble::ui::renderer {

struct FontFiles {
  std::optional<std::string> ui_primary;  // "UiPrimary"
  std::optional<std::string> japanese;    // "Japanese"
  std::optional<std::string> emoji;       // "Emoji"
  bool icons = false;                     // "TablerIcons", the compiled-in icon font
};

// Fallback orders by family name: a glyph is taken from the first font of
// the list that has it. Font names: "UiPrimary", "Japanese", "Emoji", and
// "Default" for the toolkit's own font.
struct FontDefinitions {
  std::vector<std::pair<std::string, std::vector<std::string>>> families;

  std::vector<std::string>& family(std::string_view name);
  const std::vector<std::string>* find_family(std::string_view name) const;
};

inline constexpr std::string_view kProportional = "proportional";
inline constexpr std::string_view kMonospace = "monospace";

// Makes the name the first font of the family (created when missing),
// removing every other copy of it.
void prepend_family_font(FontDefinitions& definitions, std::string_view family, std::string_view name);

// The families for the fonts found: proportional "Japanese", "UiPrimary",
// "Default", "TablerIcons", "Emoji"; monospace "Default", "Japanese",
// "Emoji"; the named icon family "TablerIconsFamily" "TablerIcons",
// "Default". A font not found is absent from all of them.
FontDefinitions font_definitions(const FontFiles& files);

// fontconfig's match for a family, when the match really is that family.
std::optional<std::string> fontconfig_file(std::string_view family);

// The first readable file of the list.
std::optional<std::string> first_readable(const std::vector<std::string>& paths);

FontFiles find_ui_fonts();

// Every code point of the texts (UTF-8), sorted and without repeats.
std::vector<uint32_t> text_code_points(const std::vector<std::string_view>& texts);

struct AtlasRequest {
  float size_pixels = 13.0f;  // text size times UI scale
  // Code points beyond Latin-1 that the UI shows (translations, emoji).
  std::vector<uint32_t> code_points;
};

// Clears the atlas and bakes the proportional family; returns it, or null
// when no font file was usable (the toolkit's built-in font is used then).
// Colour emoji are scaled down from the font's bitmap strike.
ImFont* build_font_atlas(ImFontAtlas& atlas, const FontFiles& files, const AtlasRequest& request);

// Clears the atlas and bakes every font of the list (its size in pixels, its
// family's fallback order) in one build; returns them in the list's order,
// or nothing when the atlas could not be built. The toolkit's own font
// stands in for a proportional family without a usable file and leads the
// monospace family.
std::vector<ImFont*> build_font_atlas(ImFontAtlas& atlas, const FontFiles& files,
                                      std::span<const theme::FontId> fonts, const std::vector<uint32_t>& code_points);

}  // namespace quorble::ui::renderer
