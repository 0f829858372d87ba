#pragma once

// The verification stage of a video export: `ffprobe` reads the staged
// file, which is accepted only with a video stream of the planned size, an
// audio stream when the plan has audio, a duration within tolerance of the
// planned one and the planned container.

#include <tl/expected.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "export/coordinator/validation.h"
#include "export/job.h"

namespace quorble::export_::encoder {

tl::expected<void, ExportError> verify_encoded_artifact(const std::filesystem::path& path,
                                                        const coordinator::ExportPlan& plan,
                                                        const std::shared_ptr<std::atomic<bool>>& cancel);

// Checks ffprobe's JSON report (steps after the child has run).
tl::expected<void, ExportError> check_probe_report(std::string_view json_text,
                                                   const coordinator::ExportPlan& plan);

// Tolerance: the larger of 2 frames (a rate of 0 counts as 1) and 0.05 s;
// a difference exactly at the tolerance passes.
tl::expected<void, ExportError> verify_reported_duration(std::uint32_t frames_per_second, double reported,
                                                         double expected);

}  // namespace quorble::export_::encoder
