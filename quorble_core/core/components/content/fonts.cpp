#include "core/components/content/fonts.h"

#include <fontconfig/fontconfig.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <set>
#include <system_error>
#include <utility>

#include "core/base/text.h"
#include "core/text/font_face.h"
#include "core/text/font_file.h"

namespace quorble::core::fonts {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return std::string(home);
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr && *pw->pw_dir != '\0')
    return std::string(pw->pw_dir);
  return std::nullopt;
}

// Configured folders only: loading the configuration without its fonts
// avoids building fontconfig's own font list, which we do not use here.
std::vector<std::string> fontconfig_font_dirs() {
  std::vector<std::string> out;
  FcConfig* config = FcInitLoadConfig();
  if (config == nullptr) return out;
  if (FcStrList* list = FcConfigGetFontDirs(config)) {
    while (FcChar8* dir = FcStrListNext(list)) out.emplace_back(reinterpret_cast<const char*>(dir));
    FcStrListDone(list);
  }
  FcConfigDestroy(config);
  return out;
}

bool lies_inside(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty() && std::next(o) == outer.end()) return true;  // trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// The extension as the folder scan sees it: after the last ".", none for
// names such as ".ttf" or "..".
std::string_view extension_of(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return file_name.substr(dot + 1);
}

bool is_font_extension(std::string_view lowered) {
  return lowered == "ttf" || lowered == "otf" || lowered == "ttc" || lowered == "otc";
}

std::string lower_unicode(std::string_view text) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  s.toLower(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

void add_faces_of_file(const fs::path& file, std::string_view lowered_extension, std::vector<FontInfo>& out) {
  const std::string path = file.string();
  if (!is_valid_utf8(path)) return;
  auto bytes = text::read_font_file(path);
  if (!bytes) return;
  const std::uint32_t count = text::count_font_faces(*bytes);
  for (std::uint32_t index = 0; index < count; ++index) {
    std::optional<text::FontFace> face = text::FontFace::open(*bytes, index);
    if (!face) continue;
    FontInfo info;
    if (auto family = face->name(16)) {
      info.family = std::move(*family);
    } else if (auto family1 = face->name(1)) {
      info.family = std::move(*family1);
    } else {
      const std::string stem = file.stem().string();
      info.family = is_valid_utf8(stem) ? stem : "Unknown";
    }
    if (auto style = face->name(17)) {
      info.style = std::move(*style);
    } else if (auto style2 = face->name(2)) {
      info.style = std::move(*style2);
    } else {
      info.style = "Regular";
    }
    info.format = lowered_extension.empty() ? std::string("ttf") : std::string(lowered_extension);
    info.path = path;
    info.index = index;
    out.push_back(std::move(info));
  }
}

using FileId = std::pair<dev_t, ino_t>;

void scan_folder(const fs::path& dir, std::vector<FontInfo>& out, std::set<FileId>& visited) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const fs::path entry = dir / it->path().filename();
    struct stat st {};
    if (::stat(entry.c_str(), &st) != 0) continue;  // broken link, vanished entry
    if (S_ISDIR(st.st_mode)) {
      // Folders reached again (a link back to an ancestor, or the same folder
      // linked twice) are entered once, so a cycle of links ends.
      if (visited.insert({st.st_dev, st.st_ino}).second) scan_folder(entry, out, visited);
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;
    const std::string lowered = ascii_lower(extension_of(entry.filename().string()));
    if (!is_font_extension(lowered)) continue;
    add_faces_of_file(entry, lowered, out);
  }
}

}  // namespace

std::vector<std::string> font_directories() {
  std::vector<std::string> candidates = fontconfig_font_dirs();
  if (std::optional<std::string> home = home_folder()) {
    candidates.push_back((fs::path(*home) / ".local/share/fonts").string());
    candidates.push_back((fs::path(*home) / ".fonts").string());
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const fs::path here = fs::path(candidates[i]).lexically_normal();
    bool covered = false;
    for (std::size_t j = 0; j < candidates.size() && !covered; ++j) {
      if (i == j) continue;
      const fs::path other = fs::path(candidates[j]).lexically_normal();
      // An identical folder counts once (its first mention); a folder inside
      // another is already reached by the recursive scan.
      covered = here == other ? j < i : lies_inside(here, other);
    }
    if (!covered) out.push_back(candidates[i]);
  }
  return out;
}

void scan_fonts_in_dir(const std::string& dir, std::vector<FontInfo>& out) {
  std::set<FileId> visited;
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) visited.insert({st.st_dev, st.st_ino});
  scan_folder(fs::path(dir), out, visited);
}

std::optional<std::string> name(const text::FontFace& face, std::uint16_t name_id) { return face.name(name_id); }

FontCatalogue::FontCatalogue(std::vector<FontInfo> entries) : entries_(std::move(entries)) {
  std::stable_sort(entries_.begin(), entries_.end(), [](const FontInfo& a, const FontInfo& b) {
    return std::tie(a.family, a.style, a.path, a.index) < std::tie(b.family, b.style, b.path, b.index);
  });
  entries_.erase(std::unique(entries_.begin(), entries_.end(),
                             [](const FontInfo& a, const FontInfo& b) {
                               return a.family == b.family && a.style == b.style && a.path == b.path &&
                                      a.index == b.index;
                             }),
                 entries_.end());
  lowered_family_.reserve(entries_.size());
  lowered_style_.reserve(entries_.size());
  for (const FontInfo& e : entries_) {
    lowered_family_.push_back(lower_unicode(e.family));
    lowered_style_.push_back(lower_unicode(e.style));
  }
}

FontCatalogue FontCatalogue::scan(std::span<const std::string> directories) {
  std::vector<FontInfo> found;
  for (const std::string& dir : directories) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) scan_fonts_in_dir(dir, found);
  }
  return FontCatalogue(std::move(found));
}

std::vector<FontInfo> FontCatalogue::list(std::optional<std::string_view> search, std::size_t limit) const {
  limit = std::clamp<std::size_t>(limit, 1, kMaxFontListing);
  std::optional<std::string> lowered;
  if (search) lowered = lower_unicode(*search);
  std::vector<FontInfo> out;
  for (std::size_t i = 0; i < entries_.size() && out.size() < limit; ++i) {
    if (!lowered || lowered_family_[i].find(*lowered) != std::string::npos ||
        lowered_style_[i].find(*lowered) != std::string::npos)
      out.push_back(entries_[i]);
  }
  return out;
}

std::optional<std::string> FontCatalogue::font_path(std::string_view family) const {
  for (const FontInfo& e : list(family, kMaxFontListing))
    if (e.family == family) return text::make_font_reference(e.path, e.index);
  return std::nullopt;
}

std::vector<std::string> FontCatalogue::family_names() const {
  std::vector<std::string> names;
  for (FontInfo& e : list(std::nullopt, kMaxFontListing)) names.push_back(std::move(e.family));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

const FontCatalogue& system_font_catalogue() {
  static const FontCatalogue catalogue = [] {
    const std::vector<std::string> dirs = font_directories();
    return FontCatalogue::scan(dirs);
  }();
  return catalogue;
}

std::vector<FontInfo> list_system_fonts(std::optional<std::string_view> search, std::size_t limit) {
  return system_font_catalogue().list(search, limit);
}

std::optional<std::string> get_font_path(std::string_view family) {
  return system_font_catalogue().font_path(family);
}

const std::vector<std::string>& get_system_fonts() {
  static const std::vector<std::string> families = system_font_catalogue().family_names();
  return families;
}

}  // namespace quorble::core::fonts
