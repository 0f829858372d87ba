#include "core/text/font_file.h"

#include <algorithm>
#include <charconv>
#include <list>
#include <mutex>
#include <utility>

#include "core/base/file_read.h"

namespace quorble::core::text {

tl::expected<std::vector<std::uint8_t>, std::string> read_font_file(const std::string& path) {
  return read_regular_file(path, kMaxFontFileBytes);
}

namespace {

// The shared buffers: the files read most recently, held within the byte
// budget, and weak references to every buffer handed out, so a file some
// font cache holds beyond the budget is found too.
class SharedFonts {
 public:
  SharedFontBytes find(const std::string& path) {
    const std::lock_guard lock(mutex_);
    const auto held = std::find_if(recent_.begin(), recent_.end(),
                                   [&](const auto& entry) { return entry.first == path; });
    if (held != recent_.end()) {
      recent_.splice(recent_.begin(), recent_, held);
      return held->second;
    }
    const auto it = handed_out_.find(path);
    if (it == handed_out_.end()) return nullptr;
    SharedFontBytes bytes = it->second.lock();
    if (bytes) hold(path, bytes);
    return bytes;
  }

  // Keeps `bytes` unless another thread stored the same file meanwhile;
  // either way the one buffer kept is returned.
  SharedFontBytes store(const std::string& path, SharedFontBytes bytes) {
    const std::lock_guard lock(mutex_);
    auto& slot = handed_out_[path];
    if (SharedFontBytes other = slot.lock()) bytes = std::move(other);
    slot = bytes;
    hold(path, bytes);
    // Drop the weak entries of buffers nobody holds any more, so the map
    // stays as small as the set of fonts in use.
    std::erase_if(handed_out_, [](const auto& entry) { return entry.second.expired(); });
    return bytes;
  }

 private:
  // Makes `bytes` the most recent file held, then lets go of the least
  // recent ones beyond the budget (the newest is always kept).
  void hold(const std::string& path, const SharedFontBytes& bytes) {
    const auto same = std::find_if(recent_.begin(), recent_.end(),
                                   [&](const auto& entry) { return entry.first == path; });
    if (same != recent_.end()) {
      held_bytes_ -= same->second->size();
      recent_.erase(same);
    }
    recent_.emplace_front(path, bytes);
    held_bytes_ += bytes->size();
    while (recent_.size() > 1 && held_bytes_ > kSharedFontBudgetBytes) {
      held_bytes_ -= recent_.back().second->size();
      recent_.pop_back();
    }
  }

  std::mutex mutex_;
  std::list<std::pair<std::string, SharedFontBytes>> recent_;  // most recent first
  std::uint64_t held_bytes_ = 0;
  std::map<std::string, std::weak_ptr<const std::vector<std::uint8_t>>, std::less<>> handed_out_;
};

SharedFonts& shared_fonts() {
  static SharedFonts fonts;
  return fonts;
}

}  // namespace

tl::expected<SharedFontBytes, std::string> shared_font_file(const std::string& path) {
  if (SharedFontBytes bytes = shared_fonts().find(path)) return bytes;
  // Read without the lock: a large file must not stall other threads'
  // layouts of fonts already in memory.
  auto read = read_font_file(path);
  if (!read) return tl::unexpected(std::move(read.error()));
  return shared_fonts().store(path, std::make_shared<const std::vector<std::uint8_t>>(std::move(*read)));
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
