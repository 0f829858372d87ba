#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

// Reading font files and splitting font references ("path?index=N").

namespace quorble::core::text {

// Font files come from outside (system folders, paths stored in projects):
// only regular files up to this size are read. The largest fonts in common
// use (full CJK collections) stay well below it.
inline constexpr std::uint64_t kMaxFontFileBytes = 64ull * 1024 * 1024;

// Reads a whole font file. Anything but a regular file (a folder, a pipe, a
// device), a file above kMaxFontFileBytes or a failed read gives the reason
// as text. Opening never blocks on a pipe or device.
tl::expected<std::vector<std::uint8_t>, std::string> read_font_file(const std::string& path);

// One font file's bytes, shared by every font cache that holds them.
using SharedFontBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// Font files read most recently stay in memory up to this many bytes
// together, whether or not a font cache holds them: two of the largest
// files read, or many ordinary ones.
inline constexpr std::uint64_t kSharedFontBudgetBytes = 2 * kMaxFontFileBytes;

// The bytes of the font file at `path`: the buffer read before, when it is
// among the files read most recently (within kSharedFontBudgetBytes) or some
// font cache still holds it; else read_font_file's. Layouts that start with
// a fresh cache on every call (layer bounds, hit tests, text tools) so read
// a file once, not on every call. Safe from any thread; the buffers are
// never changed. A failed read is not remembered here (each font cache
// remembers its own), so a font installed later is found.
tl::expected<SharedFontBytes, std::string> shared_font_file(const std::string& path);

// A font reference split into its file path and face number.
struct FontReference {
  std::string path;
  std::uint32_t face_index = 0;

  friend bool operator==(const FontReference&, const FontReference&) = default;
};

// Splits at the last "?index=". The face number is an unsigned 32-bit
// decimal with an optional leading "+"; anything else (empty, signs, other
// characters, overflow) reads as face 0 and the path before "?index=" stays.
FontReference split_font_reference(std::string_view reference);

// The reference written for a face: the bare path for face 0.
std::string make_font_reference(std::string_view path, std::uint32_t face_index);

// Number of faces of a font file: the count of a collection header
// ("ttcf"), otherwise 1.
std::uint32_t count_font_faces(std::span<const std::uint8_t> bytes) noexcept;

// What a font cache holds for one file: the shared bytes, or none when the
// file could not be read.
struct CachedFontFile {
  SharedFontBytes data;

  bool empty() const noexcept { return !data || data->empty(); }
  std::span<const std::uint8_t> bytes() const noexcept {
    return data ? std::span<const std::uint8_t>(*data) : std::span<const std::uint8_t>();
  }
};

// Font file bytes by file path (without "?index="), owned by the caller of a
// layout and extended by it. A file that could not be read is kept with
// empty bytes so it is neither read nor reported again.
using FontCache = std::map<std::string, CachedFontFile, std::less<>>;

}  // namespace quorble::core::text
