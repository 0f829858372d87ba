#include "core/text/system_font.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include "core/text/font_file.h"

namespace quorble::core::text {

namespace {

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Matching loads fontconfig's whole font list (its caches), which is too
// slow to repeat for every layout that lacks a font.
std::optional<FontReference> fontconfig_default() {
  std::optional<FontReference> out;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return out;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
  if (pattern != nullptr) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* file = nullptr;
      int index = 0;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        // The upper half of fontconfig's index names a variable-font
        // instance; the face is the lower half.
        out = FontReference{reinterpret_cast<const char*>(file), static_cast<std::uint32_t>(index) & 0xFFFFu};
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return out;
}

}  // namespace

std::optional<std::string> first_existing_font(std::span<const std::string_view> candidates) {
  for (std::string_view candidate : candidates) {
    std::string path(candidate);
    if (exists(path)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> find_system_font() {
  if (auto found = first_existing_font(kFallbackFontFiles)) return found;
  static const std::optional<FontReference> matched = fontconfig_default();
  if (matched && exists(matched->path)) return make_font_reference(matched->path, matched->face_index);
  return std::nullopt;
}

}  // namespace quorble::core::text
