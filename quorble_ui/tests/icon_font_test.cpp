#include "ui/icons/icon_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/icons/component_icon.h"
#include "ui/renderer/fonts.h"

namespace quorble::ui::icons {
namespace {

// A font version that drops a glyph the UI draws fails here, not on screen.
TEST(IconFont, EveryGlyphTheUiDrawsIsInTheFontsCmap) {
  const std::span<const std::uint8_t> bytes = icon_font_bytes();
  ASSERT_GT(bytes.size(), 100000u);
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face), 0);
  for (const glyph::NamedGlyph& g : glyph::kAll) {
    EXPECT_NE(FT_Get_Char_Index(face, g.code_point), 0u) << g.name << " U+" << std::hex << static_cast<std::uint32_t>(g.code_point);
  }
  for (std::size_t i = 0; i < ComponentIcon::kCount; ++i) {
    const ComponentIcon icon(static_cast<ComponentIcon::Value>(i));
    EXPECT_NE(FT_Get_Char_Index(face, icon.glyph()), 0u) << icon.name();
    // The component glyphs are among the listed ones, so the atlas bakes them.
    bool listed = false;
    for (const glyph::NamedGlyph& g : glyph::kAll) listed = listed || g.code_point == icon.glyph();
    EXPECT_TRUE(listed) << icon.name();
  }
  // Nothing outside the private-use area: the icons never shadow text.
  for (const glyph::NamedGlyph& g : glyph::kAll) {
    EXPECT_TRUE(g.code_point >= 0xE000 && g.code_point <= 0xF8FF) << g.name;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

TEST(IconFont, StandsInTheProportionalFamilyAndLeadsItsOwn) {
  using Names = std::vector<std::string>;
  renderer::FontFiles files{"ui.ttf", "ja.ttc", "emoji.ttf", true};
  const renderer::FontDefinitions all = renderer::font_definitions(files);
  EXPECT_EQ(*all.find_family(renderer::kProportional),
            (Names{"Japanese", "UiPrimary", "Default", "TablerIcons", "Emoji"}));
  EXPECT_EQ(*all.find_family(renderer::kMonospace), (Names{"Default", "Japanese", "Emoji"}));
  ASSERT_TRUE(all.find_family("TablerIconsFamily"));
  EXPECT_EQ(*all.find_family("TablerIconsFamily"), (Names{"TablerIcons", "Default"}));

  EXPECT_TRUE(renderer::find_ui_fonts().icons);
}


TEST(IconFont, IsMergedAfterTheTextFontsAndNeverLeadsThem) {
  struct Case {
    renderer::FontFiles files;
    bool proportional_letters;  // a real text font leads
  };
  const Case cases[] = {
      {{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::nullopt, std::nullopt, true}, true},
      // Without a text font the toolkit's own font leads, the icons merged in.
      {{std::nullopt, std::nullopt, std::nullopt, true}, false},
  };
  for (const Case& c : cases) {
    ImFontAtlas atlas;
    ImFont* font = renderer::build_font_atlas(atlas, c.files, {13.0f, {}});
    ASSERT_NE(font, nullptr);
    const ImFontGlyph* i = font->FindGlyphNoFallback('i');
    const ImFontGlyph* w = font->FindGlyphNoFallback('W');
    ASSERT_TRUE(i && w);
    EXPECT_EQ(i->AdvanceX < w->AdvanceX, c.proportional_letters);
    for (const glyph::NamedGlyph& g : glyph::kAll) {
      EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(g.code_point)), nullptr) << g.name;
    }
  }
  // No icon font asked for: nothing in the private-use area.
  ImFontAtlas atlas;
  ImFont* plain = renderer::build_font_atlas(
      atlas, {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::nullopt, std::nullopt, false}, {13.0f, {}});
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->FindGlyphNoFallback(static_cast<ImWchar>(glyph::kSettings)), nullptr);
}

}  // namespace
}  // namespace quorble::ui::icons
