#include "core/text/system_font.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

#include "core/text/font_file.h"

namespace quorble::core::text {

struct FallbackFonts::Face {
  std::string reference;
  FcCharSet* charset = nullptr;  // one reference of fontconfig's, released with the list
};

namespace {

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Characters that never draw a glyph; no face has to cover them.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// Owns a fontconfig object for the length of a scope.
template <class T, void (*Destroy)(T*)>
struct Owned {
  T* p = nullptr;
  explicit Owned(T* value) : p(value) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (p != nullptr) Destroy(p);
  }
};
using OwnedConfig = Owned<FcConfig, FcConfigDestroy>;
using OwnedPattern = Owned<FcPattern, FcPatternDestroy>;
using OwnedFontSet = Owned<FcFontSet, FcFontSetDestroy>;
using OwnedCharSet = Owned<FcCharSet, FcCharSetDestroy>;

}  // namespace

FallbackFonts::FallbackFonts() = default;

FallbackFonts::~FallbackFonts() {
  for (Face& face : faces_) FcCharSetDestroy(face.charset);
}

std::size_t FallbackFonts::size() const noexcept { return faces_.size(); }

bool FallbackFonts::empty() const noexcept { return faces_.empty(); }

struct FallbackFontsBuilder {
  // Appends the font patterns of `set` that the layout can draw with
  // (scalable outlines with a file and a character set), skipping faces
  // already listed.
  static void append(std::vector<FallbackFonts::Face>& faces, const FcFontSet* set);
  static void append_sorted(std::vector<FallbackFonts::Face>& faces, FcConfig* config);
};

void FallbackFontsBuilder::append(std::vector<FallbackFonts::Face>& faces, const FcFontSet* set) {
  using Face = FallbackFonts::Face;
  if (set == nullptr) return;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcChar8* file = nullptr;
    FcCharSet* charset = nullptr;
    FcBool outline = FcFalse;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) continue;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || charset == nullptr) continue;
    // Bitmap-only faces have no outlines to draw text with.
    if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline) continue;
    int index = 0;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    // The upper half of fontconfig's index names a variable-font instance;
    // the face is the lower half.
    std::string reference =
        make_font_reference(reinterpret_cast<const char*>(file), static_cast<std::uint32_t>(index) & 0xFFFFu);
    const bool listed = std::any_of(faces.begin(), faces.end(),
                                    [&](const Face& face) { return face.reference == reference; });
    if (listed) continue;
    faces.push_back(Face{std::move(reference), FcCharSetCopy(charset)});
  }
}

// fontconfig's faces for the fallback request, best match first. Every face
// is kept (no trimming): a face that adds nothing to the faces before it
// may still be the one face that covers a whole text.
void FallbackFontsBuilder::append_sorted(std::vector<FallbackFonts::Face>& faces, FcConfig* config) {
  const OwnedPattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja")));
  if (pattern.p == nullptr) return;
  FcConfigSubstitute(config, pattern.p, FcMatchPattern);
  FcDefaultSubstitute(pattern.p);
  FcResult result = FcResultNoMatch;
  const OwnedFontSet sorted(FcFontSort(config, pattern.p, FcFalse, nullptr, &result));
  append(faces, sorted.p);
}

std::shared_ptr<const FallbackFonts> FallbackFonts::from_system() {
  std::shared_ptr<FallbackFonts> out(new FallbackFonts());
  for (std::string_view candidate : kFallbackFontFiles) {
    const std::string path(candidate);
    if (!exists(path)) continue;
    const OwnedFontSet faces(FcFontSetCreate());
    if (faces.p == nullptr) continue;
    int count = 0;
    FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(path.c_str()), -1, nullptr, &count, faces.p);
    FallbackFontsBuilder::append(out->faces_, faces.p);
  }
  // Loading the configuration reads fontconfig's whole font list (its
  // caches): done once for the process.
  const OwnedConfig config(FcInitLoadConfigAndFonts());
  if (config.p != nullptr) FallbackFontsBuilder::append_sorted(out->faces_, config.p);
  return out;
}

std::shared_ptr<const FallbackFonts> FallbackFonts::from_files(std::span<const std::string> files) {
  std::shared_ptr<FallbackFonts> out(new FallbackFonts());
  const OwnedConfig config(FcConfigCreate());
  if (config.p == nullptr) return out;
  for (const std::string& file : files)
    FcConfigAppFontAddFile(config.p, reinterpret_cast<const FcChar8*>(file.c_str()));
  FallbackFontsBuilder::append_sorted(out->faces_, config.p);
  return out;
}

std::optional<FallbackChoice> FallbackFonts::choose(std::span<const char32_t> characters) const {
  if (faces_.empty()) return std::nullopt;
  const OwnedCharSet wanted(FcCharSetCreate());
  if (wanted.p == nullptr) return std::nullopt;
  for (const char32_t c : characters)
    if (!is_control(c)) FcCharSetAddChar(wanted.p, c);

  // The first face that covers everything; else the one missing the fewest.
  std::size_t main = faces_.size();
  for (std::size_t i = 0; i < faces_.size() && main == faces_.size(); ++i)
    if (FcCharSetSubtractCount(wanted.p, faces_[i].charset) == 0) main = i;
  if (main == faces_.size()) {
    FcChar32 fewest = std::numeric_limits<FcChar32>::max();
    for (std::size_t i = 0; i < faces_.size(); ++i) {
      const FcChar32 missing = FcCharSetSubtractCount(wanted.p, faces_[i].charset);
      if (missing < fewest) {
        fewest = missing;
        main = i;
      }
    }
  }

  FallbackChoice out;
  out.references.push_back(faces_[main].reference);
  out.face_of.reserve(characters.size());
  // Face list position to reference position, for the faces used so far.
  std::vector<std::pair<std::size_t, std::uint32_t>> used{{main, 0}};
  // Characters already looked up beyond the main face.
  std::vector<std::pair<char32_t, std::uint32_t>> looked_up;
  for (const char32_t c : characters) {
    if (is_control(c) || FcCharSetHasChar(faces_[main].charset, c)) {
      out.face_of.push_back(0);
      continue;
    }
    const auto known = std::find_if(looked_up.begin(), looked_up.end(),
                                    [c](const auto& entry) { return entry.first == c; });
    if (known != looked_up.end()) {
      out.face_of.push_back(known->second);
      continue;
    }
    std::uint32_t chosen = 0;
    for (std::size_t i = 0; i < faces_.size(); ++i) {
      if (!FcCharSetHasChar(faces_[i].charset, c)) continue;
      const auto seen = std::find_if(used.begin(), used.end(),
                                     [i](const auto& entry) { return entry.first == i; });
      if (seen != used.end()) {
        chosen = seen->second;
      } else {
        chosen = static_cast<std::uint32_t>(out.references.size());
        out.references.push_back(faces_[i].reference);
        used.emplace_back(i, chosen);
      }
      break;
    }
    looked_up.emplace_back(c, chosen);
    out.face_of.push_back(chosen);
  }
  return out;
}

namespace {

std::mutex& fallback_mutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<const FallbackFonts>& installed_fallback() {
  static std::shared_ptr<const FallbackFonts> fonts;
  return fonts;
}

}  // namespace

std::shared_ptr<const FallbackFonts> fallback_fonts() {
  const std::lock_guard lock(fallback_mutex());
  std::shared_ptr<const FallbackFonts>& fonts = installed_fallback();
  if (!fonts) fonts = FallbackFonts::from_system();
  return fonts;
}

std::shared_ptr<const FallbackFonts> replace_fallback_fonts(std::shared_ptr<const FallbackFonts> fonts) {
  const std::lock_guard lock(fallback_mutex());
  std::swap(installed_fallback(), fonts);
  return fonts;
}

std::optional<std::string> first_existing_font(std::span<const std::string_view> candidates) {
  for (std::string_view candidate : candidates) {
    std::string path(candidate);
    if (exists(path)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> find_system_font() {
  std::u32string ascii;
  for (char32_t c = 0x20; c < 0x7F; ++c) ascii.push_back(c);
  const std::shared_ptr<const FallbackFonts> fonts = fallback_fonts();
  std::optional<FallbackChoice> choice = fonts->choose(ascii);
  if (!choice) return std::nullopt;
  return std::move(choice->references.front());
}

}  // namespace quorble::core::text
