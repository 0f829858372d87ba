#pragma once

// Font files for tests, made at test time from the installed DejaVu fonts
// (fonts-dejavu-core) in a temporary folder; no font file is kept in the
// repository. Text without a font is drawn with fallback faces the test
// names (DejaVu Sans and Droid Sans Fallback, of fonts-droid-fallback), not
// with whatever the machine has installed.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/text/system_font.h"

namespace quorble::core::test {

inline const std::filesystem::path kDejaVuDir = "/usr/share/fonts/truetype/dejavu";

inline bool dejavu_installed() {
  std::error_code ec;
  return std::filesystem::is_regular_file(kDejaVuDir / "DejaVuSans.ttf", ec) &&
         std::filesystem::is_regular_file(kDejaVuDir / "DejaVuSans-Bold.ttf", ec) &&
         std::filesystem::is_regular_file(kDejaVuDir / "DejaVuSerif.ttf", ec);
}

inline std::string dejavu(const char* file) { return (kDejaVuDir / file).string(); }

// A face with CJK characters and no Latin letters: the face fontconfig
// prefers for Japanese sans-serif where it is installed.
inline const std::string kDroidFallback = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

inline bool droid_installed() {
  std::error_code ec;
  return std::filesystem::is_regular_file(kDroidFallback, ec);
}

// Text without a font is drawn with the faces of `files` while this lives.
class ScopedFallbackFonts {
 public:
  explicit ScopedFallbackFonts(const std::vector<std::string>& files)
      : fonts_(text::FallbackFonts::from_files(files)), previous_(text::replace_fallback_fonts(fonts_)) {}
  ScopedFallbackFonts(const ScopedFallbackFonts&) = delete;
  ScopedFallbackFonts& operator=(const ScopedFallbackFonts&) = delete;
  ~ScopedFallbackFonts() { text::replace_fallback_fonts(previous_); }
  const text::FallbackFonts& fonts() const { return *fonts_; }

 private:
  std::shared_ptr<const text::FallbackFonts> fonts_;
  std::shared_ptr<const text::FallbackFonts> previous_;
};

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorble-fonts-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::uint32_t read_be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         b[at + 3];
}
inline std::uint16_t read_be16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
inline void write_be32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 24);
  b[at + 1] = static_cast<std::uint8_t>(v >> 16);
  b[at + 2] = static_cast<std::uint8_t>(v >> 8);
  b[at + 3] = static_cast<std::uint8_t>(v);
}
inline void write_be16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}

// A TrueType collection of whole single-face files: each file is copied at
// a 4-aligned base and its table offsets moved by that base.
inline std::vector<std::uint8_t> make_collection(const std::vector<std::vector<std::uint8_t>>& fonts) {
  const std::size_t header = 12 + 4 * fonts.size();
  std::vector<std::uint8_t> out(header, 0);
  out[0] = 't';
  out[1] = 't';
  out[2] = 'c';
  out[3] = 'f';
  write_be32(out, 4, 0x00010000u);
  write_be32(out, 8, static_cast<std::uint32_t>(fonts.size()));
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    while (out.size() % 4 != 0) out.push_back(0);
    const auto base = static_cast<std::uint32_t>(out.size());
    write_be32(out, 12 + 4 * i, base);
    std::vector<std::uint8_t> font = fonts[i];
    const std::uint16_t tables = read_be16(font, 4);
    for (std::uint16_t t = 0; t < tables; ++t) {
      const std::size_t record = 12 + 16 * std::size_t{t};
      write_be32(font, record + 8, read_be32(font, record + 8) + base);
    }
    out.insert(out.end(), font.begin(), font.end());
  }
  return out;
}

// Offset of a table in a single-face file; 0 when absent.
inline std::size_t find_table(const std::vector<std::uint8_t>& font, const char (&tag)[5]) {
  const std::uint16_t tables = read_be16(font, 4);
  for (std::uint16_t t = 0; t < tables; ++t) {
    const std::size_t record = 12 + 16 * std::size_t{t};
    if (font[record] == tag[0] && font[record + 1] == tag[1] && font[record + 2] == tag[2] &&
        font[record + 3] == tag[3])
      return read_be32(font, record + 8);
  }
  return 0;
}

// Renumbers every name record with ID `from` to ID `to`.
inline void renumber_names(std::vector<std::uint8_t>& font, std::uint16_t from, std::uint16_t to) {
  const std::size_t name = find_table(font, "name");
  const std::uint16_t count = read_be16(font, name + 2);
  for (std::uint16_t r = 0; r < count; ++r) {
    const std::size_t record = name + 6 + 12 * std::size_t{r};
    if (read_be16(font, record + 6) == from) write_be16(font, record + 6, to);
  }
}

}  // namespace quorble::core::test
