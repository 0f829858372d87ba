#pragma once

// Files that ship beside the program: resources found in an application
// bundle or next to the executable, the legal texts of the FFmpeg build that
// ships with it, and the address of the page of third-party notices. The
// values the About dialog shows are computed once per run.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorble::ui::branding {

// The running executable (/proc/self/exe, links resolved), computed once.
const std::optional<std::filesystem::path>& current_executable();

// The first existing regular file (links followed) of:
// <exe folder>/../Resources/<relative> (an application bundle's Contents/
// Resources; only when the folder has a parent), <exe folder>/resources/
// <relative>, <exe folder>/<relative>. Nothing when the executable path has
// no folder or none of them is a file.
std::optional<std::filesystem::path> bundled_resource(const std::filesystem::path& executable,
                                                      const std::filesystem::path& relative);

// The whole text of "legal/<name>" found as a resource of the running
// executable; nothing when it is missing, unreadable or not valid UTF-8.
std::optional<std::string> bundled_legal_file(std::string_view name);
// The same for a given executable.
std::optional<std::string> legal_file_of(const std::filesystem::path& executable, std::string_view name);

// The licence text of the FFmpeg build that ships with the program
// ("ffmpeg/FFmpeg-LGPL-2.1.txt"), or nothing. Computed on first use.
const std::optional<std::string>& ffmpeg_license_text();
// Where the corresponding source of that build is published
// ("FFmpeg-SOURCE.txt"), or the built-in notice. Computed on first use.
const std::string& ffmpeg_source_info();
// A "file://" address of the notices page, or nothing. Computed on first use.
const std::optional<std::string>& third_party_notices_url();

// The notice shown when "FFmpeg-SOURCE.txt" cannot be read.
std::string_view builtin_ffmpeg_source_notice();

// The notices page of an executable: inside an application bundle
// (…/Contents/MacOS/<exe>) only Contents/Resources/ThirdPartyNotices.html
// counts; elsewhere the resource "ThirdPartyNotices.html", else the
// development copy when it is a file.
std::optional<std::filesystem::path> third_party_notices_file(const std::filesystem::path& executable,
                                                               const std::filesystem::path& development_copy);

// "file://" and the absolute path with every byte but A-Z, a-z, 0-9, "-",
// ".", "_", "~" and "/" written as "%XX" (upper-case hex); nothing for a
// path that does not begin with "/".
std::optional<std::string> file_url(std::string_view path);

// The development copy of the notices page, in the UI package's source
// folder as recorded by the build.
std::filesystem::path development_notices_copy();

}  // namespace quorble::ui::branding
