#pragma once

// Checks an export request against fixed rules and the backends available
// and turns it into the immutable plan that every later stage reads. Also
// the two checks used elsewhere: a text is one plain file name, and a
// staged PNG frame is complete and has the planned size.

#include <tl/expected.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <variant>

#include "api/diagnostics/app_error.h"
#include "export/capabilities.h"
#include "export/coordinator/request.h"
#include "export/job.h"

namespace quorble::export_::coordinator {

struct PlanPngSequence {
  std::filesystem::path directory;
  // Untrimmed.
  std::string file_prefix;
};

struct PlanVideo {
  // With the format's extension.
  std::filesystem::path output_path;
  std::uint32_t video_bitrate_mbps = 0;
  std::uint32_t audio_bitrate_kbps = 0;
  std::uint8_t format_index = 0;
  bool include_alpha = false;
  bool keep_intermediates = false;
  VideoBackend backend = VideoBackend::Ffmpeg;
};

using ExportPlanTarget = std::variant<PlanPngSequence, PlanVideo>;

struct ExportPlan {
  ExportPlanTarget target;
  std::chrono::nanoseconds job_timeout{0};
  std::chrono::nanoseconds encode_timeout{0};
  std::chrono::nanoseconds verify_timeout{0};
  std::chrono::nanoseconds publish_timeout{0};
  std::uint64_t job_id = 0;
  std::uint64_t expected_revision = 0;
  std::uint32_t composition_id = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t frames_per_second = 0;
  std::uint32_t start_frame = 0;
  // Exclusive.
  std::uint32_t end_frame = 0;
  std::uint32_t attempt = 1;
  bool keep_alpha = false;
  bool has_audio = false;
  bool fail_if_exists = false;
  bool render_option = true;

  const PlanVideo* video() const { return std::get_if<PlanVideo>(&target); }
  const PlanPngSequence* png_sequence() const { return std::get_if<PlanPngSequence>(&target); }
  // end − start, 0 when the end lies before the start.
  std::uint32_t frame_count() const { return end_frame > start_frame ? end_frame - start_frame : 0; }
};

class ExportValidator {
 public:
  // The first failing rule decides. Touches the file system only for the
  // fail-if-exists checks.
  static tl::expected<ExportPlan, api::diagnostics::AppError> plan(
      const ExportRequest& request, const ExportCapabilityRegistry& registry);
};

// Succeeds when the text, trimmed, is not empty and the untrimmed text is
// exactly one plain path component; else "export.validation.filename".
tl::expected<void, api::diagnostics::AppError> validate_filename_component(std::string_view text);

// Whether a name is exactly one plain path component (no root, ".", ".."
// or separator).
bool is_plain_name_component(std::string_view text);
// Whitespace trimmed at both ends is empty.
bool is_blank(std::string_view text);

// The staged frame decodes, has the planned size and is not empty.
tl::expected<void, ExportError> verify_png(const std::filesystem::path& path, std::uint32_t width,
                                           std::uint32_t height);

// "<prefix>_<index, five digits>.png".
std::string frame_file_name(std::string_view prefix, std::uint32_t index);

}  // namespace quorble::export_::coordinator
