#include "app/project_title.h"

#include <algorithm>
#include <cstdint>

namespace quorble::app {
namespace {

// UTF-8 with every byte that starts no valid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view in) {
  std::string out;
  std::size_t i = 0;
  while (i < in.size()) {
    const auto c = static_cast<unsigned char>(in[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = len != 0 && i + len <= in.size();
    for (std::size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80;
    if (ok && len > 1) {
      std::uint32_t cp = c & (0x7F >> len);
      for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
      const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = cp >= least[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    }
    if (!ok) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    out.append(in.substr(i, len));
    i += len;
  }
  return out;
}

}  // namespace

std::optional<std::string> project_file_stem(const std::filesystem::path& path) {
  const std::string& text = path.native();
  // A trailing separator names a folder, not a file.
  if (text.empty() || text.back() == '/') return std::nullopt;
  const std::string name = path.filename().native();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

std::string project_window_title(const std::optional<std::string>& saved_path,
                                 const std::optional<std::string>& composition_name, bool dirty) {
  std::string name;
  if (saved_path) {
    if (auto stem = project_file_stem(*saved_path)) {
      std::string decoded = lossy_utf8(*stem);
      const bool blank = std::all_of(decoded.begin(), decoded.end(),
                                     [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
      if (!blank) name = std::move(decoded);
    }
  }
  if (name.empty()) name = composition_name ? *composition_name : std::string("Untitled");
  return name + (dirty ? "*" : "") + " - Quorble";
}

}  // namespace quorble::app
