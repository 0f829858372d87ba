#include "app/samples.h"

#include <algorithm>
#include <system_error>

namespace quorble::app {

std::optional<std::filesystem::path> bundled_samples_dir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return std::nullopt;
  const auto folder = exe.parent_path();
  if (!folder.has_parent_path() || folder.parent_path() == folder) return std::nullopt;
  return folder.parent_path() / "share" / "quorble" / "Samples";
}

tl::expected<std::vector<std::filesystem::path>, std::string> discover_samples(
    const std::optional<std::filesystem::path>& folder) {
  std::vector<std::filesystem::path> samples;
  if (!folder) return samples;
  std::error_code ec;
  (void)std::filesystem::status(*folder, ec);
  if (ec || !std::filesystem::is_directory(*folder, ec)) return samples;
  std::filesystem::directory_iterator it(*folder, ec);
  if (ec) return tl::unexpected(ec.message());
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return tl::unexpected(ec.message());
    const bool regular = it->is_regular_file(ec);
    if (ec) return tl::unexpected(ec.message());
    const auto& path = it->path();
    // The extension comparison is exact: "b.QUORBLE" is not a sample.
    if (regular && path.extension() == ".quorble") samples.push_back(*folder / path.filename());
  }
  if (ec) return tl::unexpected(ec.message());
  std::sort(samples.begin(), samples.end());
  return samples;
}

}  // namespace quorble::app
