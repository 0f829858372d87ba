#include "export/encoder/encoder.h"

#include <fmt/format.h>

#include <system_error>

#include "core/base/text.h"
#include "export/encoder/child_watch.h"

namespace quorble::export_::encoder {

namespace {

ExportError encoder_os_error(int code, std::string context) {
  return ExportError(std::generic_category().message(code)).context(std::move(context));
}

tl::expected<void, ExportError> encode_with_ffmpeg(const EncodeRequest& request,
                                                   const FfmpegCapabilities& capabilities) {
  const auto format = request.plan.video()->format_index;
  if (!capabilities.supports_format(format))
    return tl::unexpected(ExportError("The approved FFmpeg build cannot export the selected format"));
  const auto encoder = capabilities.encoder_for_format(format);
  if (!encoder) return tl::unexpected(ExportError("No approved FFmpeg encoder is available for the selected format"));
  const auto args = ffmpeg_encode_arguments(request, *encoder);
  core::ChildOptions options;
  options.stdin_mode = core::ChildInput::Null;
  options.stdout_mode = core::ChildOutput::Discard;
  // Drained by a helper thread while the child runs: a chatty encoder can
  // never stall on a full pipe.
  options.stderr_mode = core::ChildOutput::Collect;
  auto child = core::ChildProcess::spawn(capabilities.executable, args, options);
  if (!child)
    return tl::unexpected(ExportError(child.error().message)
                              .context(fmt::format("Failed to start approved ffmpeg at {}",
                                                   capabilities.executable.string())));
  auto watched = watch_child(*child, request.cancel, request.plan.encode_timeout);
  if (!watched) return tl::unexpected(encoder_os_error(watched.error(), "poll ffmpeg encoder"));
  if (*watched == WatchEnd::Cancelled) return tl::unexpected(cancelled_error());
  if (*watched == WatchEnd::TimedOut) return tl::unexpected(ExportError("ffmpeg encoder exceeded its stage timeout"));
  const core::ProcessExit exit = child->wait();
  if (exit.success()) return {};
  const std::string stderr_text = core::utf8_lossy(child->collected_stderr());
  return tl::unexpected(ExportError(fmt::format("ffmpeg video encoding failed with status {}: {}", exit_text(exit),
                                                core::trim_white_space(stderr_text))));
}

}  // namespace

tl::expected<void, ExportError> SelectedEncoderBackend::encode(const EncodeRequest& request,
                                                               const FfmpegCapabilities& capabilities) const {
  if (!request.plan.video()) return tl::unexpected(ExportError("video encoder received a non-video export plan"));
  if (backend_ == VideoBackend::Ffmpeg) return encode_with_ffmpeg(request, capabilities);
  // The platform media framework does not exist on this platform.
  return tl::unexpected(ExportError("the AVFoundation encoder is not available on this platform"));
}

tl::expected<void, ExportError> SelectedEncoderBackend::encode(const EncodeRequest& request) const {
  if (!request.plan.video()) return tl::unexpected(ExportError("video encoder received a non-video export plan"));
  return encode(request, ffmpeg_capabilities());
}

}  // namespace quorble::export_::encoder
