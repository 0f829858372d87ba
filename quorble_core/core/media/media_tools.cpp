#include "core/media/media_tools.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <system_error>

namespace quorble::core {

std::string_view media_tool_name(MediaTool tool) noexcept {
  return tool == MediaTool::Ffprobe ? "ffprobe" : "ffmpeg";
}

namespace {

bool is_regular_file_at(const std::filesystem::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::filesystem::path media_tool_executable_beside(const std::filesystem::path& executable_path,
                                                   MediaTool tool) {
  const std::filesystem::path name{std::string(media_tool_name(tool))};
  if (executable_path.empty() || !executable_path.has_parent_path()) return name;
  const std::filesystem::path dir = executable_path.parent_path();
  std::array<std::filesystem::path, 3> candidates;
  std::size_t count = 0;
  if (dir.has_parent_path() && dir.parent_path() != dir)
    candidates[count++] = dir.parent_path() / "Resources" / "ffmpeg" / name;
  candidates[count++] = dir / "resources" / "ffmpeg" / name;
  candidates[count++] = dir / "ffmpeg" / name;
  for (std::size_t i = 0; i < count; ++i)
    if (is_regular_file_at(candidates[i])) return candidates[i];
  // The system package's copy, found through the search path.
  return name;
}

std::filesystem::path media_tool_executable(MediaTool tool) {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return media_tool_executable_beside(ec ? std::filesystem::path() : self, tool);
}

std::string media_path_argument(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) absolute = std::filesystem::current_path(ec) / path;
  return "file:" + absolute.lexically_normal().string();
}

}  // namespace quorble::core

namespace quorble::core {

MediaArguments& MediaArguments::add(std::initializer_list<std::string_view> words) {
  for (const std::string_view word : words) words_.emplace_back(word);
  return *this;
}

MediaArguments& MediaArguments::add(std::string word) {
  words_.push_back(std::move(word));
  return *this;
}

MediaArguments& MediaArguments::input(const std::filesystem::path& path,
                                      std::initializer_list<std::string_view> options) {
  add({kProtocolWhitelistOption, kProtocolWhitelist});
  add(options);
  if (tool_ == MediaTool::Ffmpeg) add("-i");
  return add(media_path_argument(path));
}

MediaArguments& MediaArguments::output(const std::filesystem::path& path) {
  return add(media_path_argument(path));
}

}  // namespace quorble::core
