#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The catalogue of installed fonts: every face of every font file in the
// font folders, with its family and style names. Text layers name fonts by
// file path or by family; the catalogue answers which file holds a family,
// which fonts match a search, and which families exist.

namespace quorble::core::text {
class FontFace;
}

namespace quorble::core::fonts {

// One face of one installed font file.
struct FontInfo {
  std::string family;
  // Subfamily name, such as "Regular".
  std::string style;
  // The scanned folder joined with every subfolder on the way and the file
  // name.
  std::string path;
  // Face inside a collection file; 0 for single-face files.
  std::uint32_t index = 0;
  // "ttf", "otf", "ttc" or "otc".
  std::string format;

  friend bool operator==(const FontInfo&, const FontInfo&) = default;
};

// Listings return at most this many entries, and family lookups examine at
// most this many search matches.
inline constexpr std::size_t kMaxFontListing = 500;

// The font folders of this machine: fontconfig's configured font folders,
// then the user's "~/.local/share/fonts" and "~/.fonts" when a home folder is
// known; each once, and none that lies inside another.
std::vector<std::string> font_directories();

// Appends one entry per readable face of every font file in the folder and,
// recursively, its subfolders (symbolic links followed; a folder reached
// again through a link cycle is not entered twice). Unreadable folders and
// files, files that are not regular, other extensions and faces that do not
// open are skipped silently.
void scan_fonts_in_dir(const std::string& dir, std::vector<FontInfo>& out);

// The face's name for a name ID (1 family, 2 subfamily, 16 typographic
// family, 17 typographic subfamily).
std::optional<std::string> name(const text::FontFace& face, std::uint16_t name_id);

// A sorted, duplicate-free list of faces with the searches over it. The
// process-wide catalogue is one of these, built from font_directories().
class FontCatalogue {
 public:
  FontCatalogue() = default;
  // Sorts by family, style, path (byte order) and index, then drops entries
  // equal in those four to the one before.
  explicit FontCatalogue(std::vector<FontInfo> entries);
  // Scans the folders that exist, in order.
  static FontCatalogue scan(std::span<const std::string> directories);

  const std::vector<FontInfo>& entries() const noexcept { return entries_; }

  // Entries whose lower-cased family or style contains the lower-cased
  // search (full Unicode lower-casing), in catalogue order; every entry when
  // no search is given. The limit counts 0 as 1 and is capped at 500.
  std::vector<FontInfo> list(std::optional<std::string_view> search, std::size_t limit) const;
  // A font reference for a family name matched exactly (case and bytes)
  // among the first 500 search matches of that name.
  std::optional<std::string> font_path(std::string_view family) const;
  // The distinct family names of the first 500 entries, in byte order.
  std::vector<std::string> family_names() const;

 private:
  std::vector<FontInfo> entries_;
  // Lower-cased family and style per entry, for searching.
  std::vector<std::string> lowered_family_;
  std::vector<std::string> lowered_style_;
};

// The process-wide catalogue, scanned by its first user and read-only
// afterwards; any thread may call these. Fonts installed later are seen
// after a restart.
const FontCatalogue& system_font_catalogue();
std::vector<FontInfo> list_system_fonts(std::optional<std::string_view> search, std::size_t limit);
std::optional<std::string> get_font_path(std::string_view family);
// Built once from the first 500 catalogue entries.
const std::vector<std::string>& get_system_fonts();

}  // namespace quorble::core::fonts
