#pragma once

// Where the FFmpeg executables the editor runs as child processes are.
// Copies shipped next to the application come first; on Linux FFmpeg is a
// system package, so when no shipped copy exists the bare name is returned
// and the search path finds the system's.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quorble::core {

enum class MediaTool : std::uint8_t { Ffmpeg, Ffprobe };

std::string_view media_tool_name(MediaTool tool) noexcept;

// The first regular file (links followed) among, with D the folder of the
// running executable: D/../Resources/ffmpeg/<name>, D/resources/ffmpeg/<name>,
// D/ffmpeg/<name>; else the bare name. Never fails.
std::filesystem::path media_tool_executable(MediaTool tool);

// The same lookup for an executable at `executable_path` (empty: unknown).
std::filesystem::path media_tool_executable_beside(const std::filesystem::path& executable_path,
                                                   MediaTool tool);

// Every child we start with a media path gets these two arguments first:
// only plain files and pipes may be opened, so a path can never reach a
// network protocol or a container of other files.
inline constexpr std::string_view kProtocolWhitelistOption = "-protocol_whitelist";
inline constexpr std::string_view kProtocolWhitelist = "file,pipe";

// The text a media path is handed to FFmpeg as: "file:" and the absolute,
// lexically normal path, so a name like "-i", "concat:a|b", "http://x" or
// "subfile,,0,1,:x" is read as a file of that name and never as an option
// or a protocol.
std::string media_path_argument(const std::filesystem::path& path);

// The one builder of every media child's argument vector. Each input gets
// the protocol whitelist right before it (ffmpeg applies input options to
// the next input only), and every file, read or written, goes in through
// media_path_argument; everything else is added as plain words in order.
//
//   MediaArguments args(MediaTool::Ffmpeg);
//   args.add({"-nostdin", "-loglevel", "error"})
//       .input(source, {"-ss", "1.5"})
//       .add({"-map", "0:v:0"})
//       .output(target);
class MediaArguments {
 public:
  explicit MediaArguments(MediaTool tool) : tool_(tool) {}

  MediaArguments& add(std::initializer_list<std::string_view> words);
  MediaArguments& add(std::string word);
  // The whitelist, the input's own options, then "-i" and the path for
  // ffmpeg or the path alone for ffprobe. An image-sequence pattern
  // ("frame_%05d.png") is an input path like any other.
  MediaArguments& input(const std::filesystem::path& path, std::initializer_list<std::string_view> options = {});
  MediaArguments& output(const std::filesystem::path& path);

  const std::vector<std::string>& words() const noexcept { return words_; }
  std::vector<std::string> take() && { return std::move(words_); }

 private:
  MediaTool tool_;
  std::vector<std::string> words_;
};

}  // namespace quorble::core
