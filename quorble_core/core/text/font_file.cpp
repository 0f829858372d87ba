#include "core/text/font_file.h"

#include <charconv>
#include <mutex>

#include "core/base/file_read.h"

namespace quorble::core::text {

tl::expected<std::vector<std::uint8_t>, std::string> read_font_file(const std::string& path) {
  return read_regular_file(path, kMaxFontFileBytes);
}

tl::expected<SharedFontBytes, std::string> shared_font_file(const std::string& path) {
  // Weak: the bytes live as long as some cache holds them, not for the
  // process. A failed read is not remembered here (each cache remembers its
  // own), so a font installed later is found.
  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<const std::vector<std::uint8_t>>, std::less<>> held;
  {
    const std::lock_guard lock(mutex);
    if (const auto it = held.find(path); it != held.end()) {
      if (SharedFontBytes bytes = it->second.lock()) return bytes;
    }
  }
  auto read = read_font_file(path);
  if (!read) return tl::unexpected(std::move(read.error()));
  SharedFontBytes bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*read));
  const std::lock_guard lock(mutex);
  // Another thread may have read the file meanwhile: keep one buffer.
  auto& slot = held[path];
  if (SharedFontBytes other = slot.lock()) return other;
  slot = bytes;
  // Drop entries of buffers no cache holds any more, so the map stays as
  // small as the set of fonts in use.
  std::erase_if(held, [](const auto& entry) { return entry.second.expired(); });
  return bytes;
}

FontReference split_font_reference(std::string_view reference) {
  static constexpr std::string_view kMarker = "?index=";
  const std::size_t at = reference.rfind(kMarker);
  if (at == std::string_view::npos) return {std::string(reference), 0};
  FontReference out{std::string(reference.substr(0, at)), 0};
  std::string_view number = reference.substr(at + kMarker.size());
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  // from_chars accepts no sign for unsigned types, so "-1" and "+-1" fail.
  std::uint32_t value = 0;
  const char* end = number.data() + number.size();
  const auto [ptr, ec] = std::from_chars(number.data(), end, value);
  if (!number.empty() && ec == std::errc() && ptr == end) out.face_index = value;
  return out;
}

std::string make_font_reference(std::string_view path, std::uint32_t face_index) {
  std::string out(path);
  if (face_index != 0) {
    out += "?index=";
    out += std::to_string(face_index);
  }
  return out;
}

std::uint32_t count_font_faces(std::span<const std::uint8_t> bytes) noexcept {
  if (bytes.size() < 4 || bytes[0] != 't' || bytes[1] != 't' || bytes[2] != 'c' || bytes[3] != 'f')
    return 1;
  if (bytes.size() < 12) return 1;
  const std::uint32_t count = (std::uint32_t{bytes[8]} << 24) | (std::uint32_t{bytes[9]} << 16) |
                              (std::uint32_t{bytes[10]} << 8) | std::uint32_t{bytes[11]};
  // Each face has a 4-byte offset after the header; a corrupt count beyond
  // what the file can hold would otherwise try billions of faces.
  const std::uint64_t room = (bytes.size() - 12) / 4;
  return count < room ? count : static_cast<std::uint32_t>(room);
}

}  // namespace quorble::core::text
