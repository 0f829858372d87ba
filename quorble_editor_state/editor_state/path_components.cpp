#include "editor_state/path_components.h"

#include <sys/stat.h>

namespace quorble::editor_state {

std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  const bool rooted = !path.empty() && path.front() == '/';
  if (rooted) out.emplace_back("/");
  bool first = !rooted;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    const std::size_t start = i;
    while (i < path.size() && path[i] != '/') ++i;
    const std::string_view part = path.substr(start, i - start);
    if (part.empty()) continue;
    if (part != "." || first) out.push_back(part);
    first = false;
  }
  return out;
}

bool same_path(std::string_view a, std::string_view b) { return path_components(a) == path_components(b); }

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return same_path(std::string_view(a.native()), std::string_view(b.native()));
}

bool path_exists(const std::filesystem::path& path) {
  const std::string& native = path.native();
  if (native.find('\0') != std::string::npos) return false;
  struct stat st {};
  return ::stat(native.c_str(), &st) == 0;
}

}  // namespace quorble::editor_state
