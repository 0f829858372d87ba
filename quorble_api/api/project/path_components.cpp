#include "api/project/path_components.h"

#include <algorithm>

namespace quorble::api::project {

namespace fs = std::filesystem;

std::vector<fs::path> normalized_components(const fs::path& path) {
  std::vector<fs::path> out;
  for (const fs::path& component : path) {
    if (component.empty() || component == ".") continue;
    out.push_back(component);
  }
  return out;
}

bool same_path_components(const fs::path& a, const fs::path& b) {
  return normalized_components(a) == normalized_components(b);
}

bool path_starts_with_components(const fs::path& path, const fs::path& base) {
  const std::vector<fs::path> p = normalized_components(path);
  const std::vector<fs::path> b = normalized_components(base);
  return p.size() >= b.size() && std::equal(b.begin(), b.end(), p.begin());
}

}  // namespace quorble::api::project
