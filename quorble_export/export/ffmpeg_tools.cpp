#include <fmt/format.h>

#include <mutex>

#include "core/base/text.h"
#include "core/media/child_process.h"
#include "core/media/media_tools.h"
#include "export/capabilities.h"

namespace quorble::export_ {

tl::expected<std::string, std::string> command_text_output(const std::filesystem::path& program,
                                                           std::string_view argument) {
  const std::vector<std::string> args = {"-hide_banner", std::string(argument)};
  // A listing takes well under a second; a hung tool must not hang the
  // first export dialog of the session.
  auto out = core::run_process(program, args, core::RunOptions::within(std::chrono::seconds(30)));
  if (!out) return tl::unexpected(fmt::format("{} could not be started: {}", program.string(), out.error().message));
  if (!out->exit.success() || out->timed_out)
    return tl::unexpected(fmt::format("{} {} failed: {}", program.string(), argument,
                                      core::trim_white_space(core::utf8_lossy(out->stderr_bytes))));
  return core::utf8_lossy(out->stdout_bytes) + core::utf8_lossy(out->stderr_bytes);
}

const FfmpegCapabilities& ffmpeg_capabilities() {
  static const FfmpegCapabilities capabilities =
      probe_ffmpeg_capabilities(core::media_tool_executable(core::MediaTool::Ffmpeg));
  return capabilities;
}

tl::expected<VideoBackend, std::string> resolve_video_backend(std::uint8_t format_index) {
  return resolve_video_backend(ffmpeg_capabilities(), format_index);
}

}  // namespace quorble::export_

namespace quorble::export_::coordinator {

ExportCapabilityRegistry ExportCapabilityRegistry::detect() { return detect(ffmpeg_capabilities()); }

}  // namespace quorble::export_::coordinator
