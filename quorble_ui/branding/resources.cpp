#include "branding/resources.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include <unicode/utf8.h>

namespace quorble::ui::branding {

namespace fs = std::filesystem;

namespace {

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);  // follows links
}

bool valid_utf8(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  if (static_cast<std::size_t>(length) != text.size()) return false;
  int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

// Legal texts are small; anything past this is not one.
constexpr std::uintmax_t kMaxLegalFileBytes = 16u << 20;

std::optional<std::string> read_utf8_file(const fs::path& p) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(p, ec);
  if (ec || size > kMaxLegalFileBytes) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad() || !valid_utf8(text)) return std::nullopt;
  return text;
}

constexpr std::string_view kBuiltinSourceNotice =
    "FFmpeg Corresponding Source\n"
    "\n"
    "Release builds of Quorble may include an FFmpeg build configured under the\n"
    "LGPL only. The exact corresponding source of that build, its build\n"
    "configuration, the patches applied and their checksums are published with\n"
    "the matching Quorble release tag. The packaged FFmpeg manifest records the\n"
    "archive name and build identifier. A packaged release replaces this notice\n"
    "with the exact public address of that source. Development builds may use\n"
    "the FFmpeg found on the search path, and then carry no FFmpeg executable.\n";

}  // namespace

const std::optional<fs::path>& current_executable() {
  static const std::optional<fs::path> path = []() -> std::optional<fs::path> {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty()) return std::nullopt;
    return p;
  }();
  return path;
}

std::optional<fs::path> bundled_resource(const fs::path& executable, const fs::path& relative) {
  if (!executable.has_parent_path()) return std::nullopt;
  const fs::path folder = executable.parent_path();
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    const fs::path in_bundle = folder.parent_path() / "Resources" / relative;
    if (is_file(in_bundle)) return in_bundle;
  }
  for (const fs::path& candidate : {folder / "resources" / relative, folder / relative}) {
    if (is_file(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> legal_file_of(const fs::path& executable, std::string_view name) {
  const std::optional<fs::path> found = bundled_resource(executable, fs::path("legal") / fs::path(name));
  if (!found) return std::nullopt;
  return read_utf8_file(*found);
}

std::optional<std::string> bundled_legal_file(std::string_view name) {
  const std::optional<fs::path>& exe = current_executable();
  if (!exe) return std::nullopt;
  return legal_file_of(*exe, name);
}

std::string_view builtin_ffmpeg_source_notice() { return kBuiltinSourceNotice; }

const std::optional<std::string>& ffmpeg_license_text() {
  static const std::optional<std::string> text = bundled_legal_file("ffmpeg/FFmpeg-LGPL-2.1.txt");
  return text;
}

const std::string& ffmpeg_source_info() {
  static const std::string text = bundled_legal_file("FFmpeg-SOURCE.txt").value_or(std::string(kBuiltinSourceNotice));
  return text;
}

std::optional<fs::path> third_party_notices_file(const fs::path& executable, const fs::path& development_copy) {
  const fs::path folder = executable.parent_path();
  if (folder.filename() == "MacOS" && folder.parent_path().filename() == "Contents") {
    const fs::path page = folder.parent_path() / "Resources/ThirdPartyNotices.html";
    if (is_file(page)) return page;
    return std::nullopt;
  }
  if (std::optional<fs::path> found = bundled_resource(executable, "ThirdPartyNotices.html")) return found;
  if (is_file(development_copy)) return development_copy;
  return std::nullopt;
}

std::optional<std::string> file_url(std::string_view path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      url += ch;
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 0xF];
    }
  }
  return url;
}

fs::path development_notices_copy() { return fs::path(QUORBLE_UI_SOURCE_DIR) / "assets/THIRD_PARTY_NOTICES.html"; }

const std::optional<std::string>& third_party_notices_url() {
  static const std::optional<std::string> url = []() -> std::optional<std::string> {
    const std::optional<fs::path>& exe = current_executable();
    if (!exe) return std::nullopt;
    const std::optional<fs::path> page = third_party_notices_file(*exe, development_notices_copy());
    if (!page) return std::nullopt;
    return file_url(page->string());
  }();
  return url;
}

}  // namespace quorble::ui::branding
