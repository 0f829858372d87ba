#pragma once

// The two exports that leave the UI thread: the full export (the export
// coordinator, reporting through its progress channel) and the single-frame
// PNG export (render, stage, verify, publish, one result back). Each worker
// owns its project copy, request and sender; none touches the editor state,
// the window or the interactive renderer.

#include <tl/expected.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/channel.h"
#include "core/project/project.h"
#include "export/coordinator/coordinator.h"
#include "export/coordinator/request.h"
#include "export/job.h"
#include "render/gpu_context.h"

namespace quorble::ui::exports {

// Starts `body` on a detached thread named `name` (at most 15 bytes, longer
// names are cut). A thread that cannot be started is reported as the error
// text, never by ending the process; `body` has not run then.
tl::expected<void, std::string> spawn_worker(std::string_view name, std::function<void()> body);

// The frame index of `time_secs` at `frame_rate` (0 counts as 1): rounded
// half away from zero, a non-finite or negative time counting as 0.
std::uint32_t frame_index_at(double time_secs, std::uint32_t frame_rate);

// Renders the composition's frame at the time, stages it as a PNG beside
// the destination, verifies it and publishes it atomically. The error is
// the outermost message only. `gpu` is the headless renderer's device
// options (tests turn validation on).
export_::FrameExportResult export_single_frame(core::Project& project, const std::filesystem::path& destination,
                                               double time_secs, std::uint32_t composition_id,
                                               const render::GpuContextOptions& gpu = {});

struct SingleFrameWorkerInput {
  core::Sender<export_::FrameExportResult> sender;
  std::filesystem::path destination;
  core::Project project;
  double time_secs = 0.0;
  std::uint32_t composition_id = 0;
  render::GpuContextOptions gpu;
};

// The single-frame thread body: sends exactly one result; an exception
// becomes the failure text instead of escaping the thread. The sender is
// dropped when the body ends.
void run_single_frame_worker(SingleFrameWorkerInput input);

// The full export thread body: runs the coordinator, whose messages on the
// channel carry progress and the end; an exception that escapes it becomes
// the job's abandoned message.
void run_export_worker(std::shared_ptr<const export_::coordinator::ExportRequest> request, core::Project project,
                       export_::coordinator::ProgressSender sender);

}  // namespace quorble::ui::exports
