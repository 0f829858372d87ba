#include "export/encoder/verify.h"

#include <fmt/format.h>

#include <system_error>

#include "core/base/text.h"
#include "core/media/media_tools.h"
#include "export/encoder/child_watch.h"

namespace quorble::export_::encoder {

tl::expected<void, ExportError> verify_encoded_artifact(const std::filesystem::path& path,
                                                        const coordinator::ExportPlan& plan,
                                                        const std::shared_ptr<std::atomic<bool>>& cancel) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec) return tl::unexpected(ExportError(ec.message()).context(fmt::format("stat encoded artifact {}", path.string())));
  if (!std::filesystem::is_regular_file(status) || std::filesystem::file_size(path, ec) == 0 || ec)
    return tl::unexpected(ExportError("encoded artifact is empty"));
  if (!plan.video()) return tl::unexpected(ExportError("encoded artifact verification requires a video plan"));

  core::MediaArguments args(core::MediaTool::Ffprobe);
  args.add({"-v", "error", "-show_entries", "stream=codec_type,width,height:format=format_name,duration", "-of",
            "json"})
      .input(path);
  core::ChildOptions options;
  options.stdin_mode = core::ChildInput::Null;
  options.stdout_mode = core::ChildOutput::Pipe;
  options.stderr_mode = core::ChildOutput::Collect;
  auto child = core::ChildProcess::spawn(core::media_tool_executable(core::MediaTool::Ffprobe), args.words(), options);
  if (!child) return tl::unexpected(ExportError(child.error().message).context("start ffprobe artifact verification"));
  auto watched = watch_child(*child, cancel, plan.verify_timeout);
  if (!watched)
    return tl::unexpected(
        ExportError(std::generic_category().message(watched.error())).context("poll ffprobe artifact verification"));
  if (*watched == WatchEnd::Cancelled) return tl::unexpected(cancelled_error());
  if (*watched == WatchEnd::TimedOut)
    return tl::unexpected(ExportError("artifact verification exceeded its stage timeout"));
  // The report is a few hundred bytes: it fits the pipe, read after exit.
  auto out = child->read_stdout_to_end();
  const core::ProcessExit exit = child->wait();
  if (!out) return tl::unexpected(ExportError(out.error().message).context("collect ffprobe artifact verification"));
  if (!exit.success())
    return tl::unexpected(ExportError(fmt::format("ffprobe rejected encoded artifact: {}",
                                                  core::trim_white_space(core::utf8_lossy(child->collected_stderr())))));
  return check_probe_report(*out, plan);
}

}  // namespace quorble::export_::encoder
