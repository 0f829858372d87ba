#include "ui/renderer/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

#include "ui/icons/component_icon.h"
#include "ui/icons/icon_font.h"
#include "ui/renderer/line_gap.h"

namespace quorble::ui::renderer {

std::vector<std::string>& FontDefinitions::family(std::string_view name) {
  for (auto& [n, list] : families) {
    if (n == name) return list;
  }
  families.emplace_back(std::string(name), std::vector<std::string>{});
  return families.back().second;
}

const std::vector<std::string>* FontDefinitions::find_family(std::string_view name) const {
  for (const auto& [n, list] : families) {
    if (n == name) return &list;
  }
  return nullptr;
}

void prepend_family_font(FontDefinitions& definitions, std::string_view family, std::string_view name) {
  std::vector<std::string>& list = definitions.family(family);
  std::erase(list, std::string(name));
  list.insert(list.begin(), std::string(name));
}

FontDefinitions font_definitions(const FontFiles& files) {
  FontDefinitions d;
  d.family(kProportional) = {"Default"};
  d.family(kMonospace) = {"Default"};
  if (files.icons) {
    // Icons are drawn with their own family; they also stand in the
    // proportional family so that icon code points inside ordinary text show.
    std::vector<std::string> icon_family{std::string(icons::kIconFontName)};
    const std::vector<std::string>& proportional = d.family(kProportional);
    icon_family.insert(icon_family.end(), proportional.begin(), proportional.end());
    d.family(icons::kIconFontFamily) = std::move(icon_family);
    d.family(kProportional).push_back(std::string(icons::kIconFontName));
  }
  if (files.ui_primary) prepend_family_font(d, kProportional, "UiPrimary");
  if (files.japanese) {
    prepend_family_font(d, kProportional, "Japanese");
    d.family(kMonospace).push_back("Japanese");
  }
  if (files.emoji) {
    d.family(kProportional).push_back("Emoji");
    d.family(kMonospace).push_back("Emoji");
  }
  return d;
}

std::optional<std::string> fontconfig_file(std::string_view family) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return std::nullopt;
  std::optional<std::string> result;
  FcPattern* pattern = FcPatternCreate();
  const std::string name(family);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>("Regular"));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult r = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(config, pattern, &r)) {
    FcChar8* matched_family = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &matched_family) == FcResultMatch &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        name == reinterpret_cast<const char*>(matched_family)) {
      result = reinterpret_cast<const char*>(file);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return result;
}

std::optional<std::string> first_readable(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    std::ifstream in(p, std::ios::binary);
    if (in && in.peek() != std::ifstream::traits_type::eof()) return p;
  }
  return std::nullopt;
}

FontFiles find_ui_fonts() {
  FontFiles f;
  f.ui_primary = fontconfig_file("Noto Sans");
  if (!f.ui_primary) {
    f.ui_primary = first_readable({"/System/Library/Fonts/Helvetica.ttc",
                                   "/System/Library/Fonts/Supplemental/Arial.ttf",
                                   "/Library/Fonts/Arial.ttf",
                                   "/usr/share/fonts/truetype/inter/Inter-Regular.ttf",
                                   "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                                   "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
  }
  f.japanese = fontconfig_file("Noto Sans CJK JP");
  if (!f.japanese) {
    f.japanese = first_readable({"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                                 "/usr/share/fonts/opentype/noto/NotoSansCJKjp-Regular.otf"});
  }
  f.emoji = fontconfig_file("Noto Color Emoji");
  if (!f.emoji) f.emoji = first_readable({"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"});
  f.icons = !icons::icon_font_bytes().empty();
  return f;
}

std::vector<uint32_t> text_code_points(const std::vector<std::string_view>& texts) {
  std::vector<uint32_t> out;
  for (std::string_view t : texts) {
    const char* p = t.data();
    const char* end = t.data() + t.size();
    while (p < end) {
      unsigned int c = 0;
      const int n = ImTextCharFromUtf8(&c, p, end);
      if (n <= 0) break;
      p += n;
      if (c != IM_UNICODE_CODEPOINT_INVALID) out.push_back(c);
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

namespace {

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Font files are read (and folded) once: the atlas is rebuilt at every UI
// scale change, and the Japanese collection alone is tens of megabytes. The
// atlas borrows these bytes; they live until the program ends.
std::mutex& cache_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::pair<std::string, bool>, std::unique_ptr<std::vector<uint8_t>>>& font_cache() {
  static std::map<std::pair<std::string, bool>, std::unique_ptr<std::vector<uint8_t>>> cache;
  return cache;
}

// Whether the bytes are one of the cached files.
bool is_cached_font(const void* data) {
  std::lock_guard lock(cache_mutex());
  for (const auto& [key, bytes] : font_cache()) {
    if (bytes && !bytes->empty() && bytes->data() == data) return true;
  }
  return false;
}

const std::vector<uint8_t>& cached_font(const std::string& path, bool fold) {
  auto& cache = font_cache();
  std::lock_guard lock(cache_mutex());
  auto& slot = cache[{path, fold}];
  if (!slot) {
    slot = std::make_unique<std::vector<uint8_t>>(read_file(path));
    if (fold) fold_line_gap(*slot);
  }
  return *slot;
}

bool is_emoji(uint32_t c) {
  return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF);
}

// A colour glyph scaled down from the emoji font's bitmap strike, straight
// alpha RGBA.
struct EmojiBitmap {
  uint32_t code_point = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

std::vector<EmojiBitmap> rasterise_emoji(const std::string& path, const std::vector<uint32_t>& code_points,
                                         float size_pixels) {
  std::vector<EmojiBitmap> out;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return out;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
    if (face->num_fixed_sizes > 0) FT_Select_Size(face, 0);
    const int side = std::max(1, static_cast<int>(std::lround(size_pixels)));
    for (uint32_t c : code_points) {
      const FT_UInt index = FT_Get_Char_Index(face, c);
      if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_COLOR) != 0) continue;
      if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
      const FT_Bitmap& bm = face->glyph->bitmap;
      if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0) continue;
      // Box filter from the strike to a square of the text size; the strike
      // is premultiplied BGRA, the atlas straight RGBA.
      EmojiBitmap e{c, side, side, std::vector<uint8_t>(static_cast<size_t>(side) * side * 4)};
      const double sx = static_cast<double>(bm.width) / side;
      const double sy = static_cast<double>(bm.rows) / side;
      for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
          const int x0 = static_cast<int>(x * sx), x1 = std::max(x0 + 1, static_cast<int>((x + 1) * sx));
          const int y0 = static_cast<int>(y * sy), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * sy));
          double acc[4] = {0, 0, 0, 0};
          int count = 0;
          for (int yy = y0; yy < y1 && yy < static_cast<int>(bm.rows); ++yy) {
            const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(yy) * bm.pitch;
            for (int xx = x0; xx < x1 && xx < static_cast<int>(bm.width); ++xx) {
              for (int k = 0; k < 4; ++k) acc[k] += row[xx * 4 + k];
              ++count;
            }
          }
          uint8_t* dst = &e.rgba[(static_cast<size_t>(y) * side + x) * 4];
          if (count == 0) continue;
          const double a = acc[3] / count;
          if (a <= 0.0) continue;
          dst[0] = static_cast<uint8_t>(std::clamp(acc[2] / count * 255.0 / a, 0.0, 255.0));
          dst[1] = static_cast<uint8_t>(std::clamp(acc[1] / count * 255.0 / a, 0.0, 255.0));
          dst[2] = static_cast<uint8_t>(std::clamp(acc[0] / count * 255.0 / a, 0.0, 255.0));
          dst[3] = static_cast<uint8_t>(std::lround(a));
        }
      }
      out.push_back(std::move(e));
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return out;
}

}  // namespace

std::vector<ImFont*> build_font_atlas(ImFontAtlas& atlas, const FontFiles& files,
                                      std::span<const theme::FontId> fonts, const std::vector<uint32_t>& code_points) {
  atlas.Clear();
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();

  // Ranges: Latin-1 always, then every other code point the texts use. The
  // atlas reads them only while it builds, below.
  std::vector<ImWchar> ranges;
  ranges.push_back(0x0020);
  ranges.push_back(0x00FF);
  std::vector<uint32_t> emoji;
  // Every icon glyph the UI draws is baked with the texts' characters.
  std::vector<uint32_t> wanted = code_points;
  if (files.icons) {
    for (const icons::glyph::NamedGlyph& g : icons::glyph::kAll) wanted.push_back(g.code_point);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  }
  for (uint32_t c : wanted) {
    if (c <= 0xFF) continue;
    if (is_emoji(c)) {
      emoji.push_back(c);
      continue;
    }
    if (ranges.size() > 2 && ranges.back() + 1 == c) {
      ranges.back() = static_cast<ImWchar>(c);
    } else {
      ranges.push_back(static_cast<ImWchar>(c));
      ranges.push_back(static_cast<ImWchar>(c));
    }
  }
  ranges.push_back(0);

  const FontDefinitions definitions = font_definitions(files);
  // The baked glyphs need none of the input; every bake starts from the
  // files again. The cache's bytes stay the cache's.
  const auto release_input = [&atlas] {
    for (ImFontConfig& cfg : atlas.ConfigData) {
      if (cfg.FontData && is_cached_font(cfg.FontData)) cfg.FontDataOwnedByAtlas = false;
    }
    atlas.ClearInputData();
  };
  std::vector<ImFont*> out;
  struct EmojiRects {
    ImFont* font;
    std::vector<EmojiBitmap> bitmaps;
    std::vector<int> rect_ids;
  };
  std::vector<EmojiRects> emoji_rects;
  // Strikes are scaled once per size, shared by both families.
  std::map<float, std::vector<EmojiBitmap>> strikes;
  for (const theme::FontId& id : fonts) {
    const float size = id.size;
    ImFont* font = nullptr;
    // Fallback order: the first font holding a glyph wins.
    auto add = [&](const std::optional<std::string>& path, bool fold, unsigned builder_flags) {
      if (!path) return;
      const std::vector<uint8_t>& bytes = cached_font(*path, fold);
      if (bytes.empty()) return;
      ImFontConfig cfg;
      cfg.MergeMode = font != nullptr;
      cfg.FontBuilderFlags = builder_flags;
      // Marked as the atlas's own so that it is not copied (the Japanese
      // collection is about 19 MB, once per size); `release_input` below
      // takes the mark back before the atlas could free the cache's bytes.
      cfg.FontDataOwnedByAtlas = true;
      ImFont* added = atlas.AddFontFromMemoryTTF(const_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()),
                                                 size, &cfg, ranges.data());
      if (!font) font = added;
    };
    auto add_default = [&] {
      ImFontConfig cfg;
      cfg.MergeMode = font != nullptr;
      cfg.SizePixels = size;
      ImFont* added = atlas.AddFontDefault(&cfg);
      if (!font) font = added;
    };
    auto add_icons = [&] {
      const std::span<const uint8_t> bytes = icons::icon_font_bytes();
      if (bytes.empty()) return;
      // No text font was found: the toolkit's own font leads, so that the
      // icons still have letters beside them.
      if (!font) add_default();
      ImFontConfig cfg;
      cfg.MergeMode = true;
      cfg.FontDataOwnedByAtlas = false;
      atlas.AddFontFromMemoryTTF(const_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), size, &cfg,
                                 ranges.data());
    };
    bool with_emoji = false;
    const bool monospace = id.family == theme::FontFamily::Monospace;
    for (const std::string& name : *definitions.find_family(monospace ? kMonospace : kProportional)) {
      if (name == "Japanese") add(files.japanese, true, ImGuiFreeTypeBuilderFlags_NoHinting);
      if (name == "UiPrimary") add(files.ui_primary, false, 0);
      // The toolkit's own font leads the monospace family; in the
      // proportional one it stands in only when no real font was usable.
      if (name == "Default" && monospace) add_default();
      if (files.icons && name == icons::kIconFontName) add_icons();
      if (name == "Emoji") with_emoji = true;
    }
    if (!font) add_default();
    out.push_back(font);
    if (with_emoji && !emoji.empty()) {
      auto strike = strikes.find(size);
      if (strike == strikes.end()) strike = strikes.emplace(size, rasterise_emoji(*files.emoji, emoji, size)).first;
      EmojiRects rects{font, strike->second, {}};
      for (const EmojiBitmap& e : rects.bitmaps) {
        rects.rect_ids.push_back(atlas.AddCustomRectFontGlyph(
            font, static_cast<ImWchar>(e.code_point), e.width, e.height, static_cast<float>(e.width) + 1.0f,
            ImVec2(0.0f, std::round((size - e.height) * 0.5f))));
      }
      emoji_rects.push_back(std::move(rects));
    }
  }
  if (out.empty() || !atlas.Build()) {
    release_input();
    return {};
  }
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
  for (const EmojiRects& rects : emoji_rects) {
    for (size_t i = 0; i < rects.bitmaps.size(); ++i) {
      const ImFontAtlasCustomRect* r = atlas.GetCustomRectByIndex(rects.rect_ids[i]);
      const EmojiBitmap& e = rects.bitmaps[i];
      for (int y = 0; y < e.height; ++y) {
        std::copy_n(&e.rgba[static_cast<size_t>(y) * e.width * 4], e.width * 4,
                    pixels + (static_cast<size_t>(r->Y + y) * width + r->X) * 4);
      }
      // Colour glyphs keep their colours whatever the text colour.
      if (ImFontGlyph* g =
              const_cast<ImFontGlyph*>(rects.font->FindGlyphNoFallback(static_cast<ImWchar>(e.code_point)))) {
        g->Colored = 1;
      }
    }
  }
  release_input();
  return out;
}

ImFont* build_font_atlas(ImFontAtlas& atlas, const FontFiles& files, const AtlasRequest& request) {
  const auto usable = [](const std::optional<std::string>& path, bool fold) {
    return path && !cached_font(*path, fold).empty();
  };
  const bool icons_only = files.icons && !icons::icon_font_bytes().empty();
  if (!usable(files.ui_primary, false) && !usable(files.japanese, true) && !icons_only) {
    atlas.Clear();
    return nullptr;
  }
  const theme::FontId body{request.size_pixels, theme::FontFamily::Proportional};
  const std::vector<ImFont*> fonts = build_font_atlas(atlas, files, std::span(&body, 1), request.code_points);
  return fonts.empty() ? nullptr : fonts.front();
}

}  // namespace quorble::ui::renderer
