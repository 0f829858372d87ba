#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The fonts used when a text layer names none.
//
// The system's faces are asked in one preference order; a text takes the
// first face that has a glyph for every one of its characters. A face that
// covers only some scripts (a CJK-only fallback face has no Latin letters)
// is therefore never the face of a Latin text. When no single face covers a
// text that mixes scripts, each character takes a face that has it.

namespace quorble::core::text {

// Font files tried first, in order. They name the system fonts of the
// platform that older projects were made on; on this one they exist only
// where someone installed them under these paths.
inline constexpr std::string_view kFallbackFontFiles[] = {
    "/System/Library/Fonts/Hiragino Sans GB.ttc",
    "/System/Library/Fonts/Helvetica.ttc",
    "/System/Library/Fonts/HelveticaNeue.ttc",
    "/System/Library/Fonts/SFNSDisplay.ttf",
    "/System/Library/Fonts/Supplemental/Arial.ttf",
    "/Library/Fonts/Arial.ttf",
};

// The first candidate at which something exists (a file-status query
// succeeds); the files are not opened.
std::optional<std::string> first_existing_font(std::span<const std::string_view> candidates);

// The faces chosen for the characters of one text.
struct FallbackChoice {
  // Distinct font references ("path" or "path?index=N"); the first is the
  // text's main face, whose metrics place its lines.
  std::vector<std::string> references;
  // For each character asked about, in order, its face in `references`.
  std::vector<std::uint32_t> face_of;
};

// Faces in preference order, each with the characters it maps
// (fontconfig's character sets).
class FallbackFonts {
 public:
  // The existing files of kFallbackFontFiles, then fontconfig's faces for a
  // sans-serif face covering Japanese, best match first.
  static std::shared_ptr<const FallbackFonts> from_system();
  // The faces of these files only (every face of a collection), in
  // fontconfig's order for the same request. Unreadable files add nothing.
  static std::shared_ptr<const FallbackFonts> from_files(std::span<const std::string> files);

  FallbackFonts(const FallbackFonts&) = delete;
  FallbackFonts& operator=(const FallbackFonts&) = delete;
  ~FallbackFonts();

  bool empty() const noexcept;
  std::size_t size() const noexcept;

  // The main face is the first face that maps every character; when none
  // does, the face that maps the most (the earlier one on a tie). Each
  // character takes the main face when that maps it, else the first face
  // that does, else the main face (it shows as a missing glyph). Absent
  // when there are no faces.
  std::optional<FallbackChoice> choose(std::span<const char32_t> characters) const;

 private:
  struct Face;
  friend struct FallbackFontsBuilder;
  FallbackFonts();
  std::vector<Face> faces_;
};

// The faces every text without a font is drawn with: from_system(), built
// on first use and kept for the process, unless replaced.
std::shared_ptr<const FallbackFonts> fallback_fonts();
// Replaces the faces fallback_fonts() gives (null: the system's again) and
// returns the ones it gave before. For a process that must not depend on
// what is installed (tests).
std::shared_ptr<const FallbackFonts> replace_fallback_fonts(std::shared_ptr<const FallbackFonts> fonts);

// The main face for text without a font when the text is not known yet
// (a new text layer): the face fallback_fonts() chooses for the printable
// ASCII characters. Absent when there is no face at all.
std::optional<std::string> find_system_font();

}  // namespace quorble::core::text
