#pragma once

// Where the FFmpeg executables the editor runs as child processes are.
// Copies shipped next to the application come first; on Linux FFmpeg is a
// system package, so when no shipped copy exists the bare name is returned
// and the search path finds the system's.

#include <cstdint>
#include <filesystem>
#include <string_view>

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

}  // namespace quorble::core
