#pragma once

// The encode stage of a video export: the staged PNG frames and WAV file
// become one video file in the staging directory, written by the `ffmpeg`
// executable run as a supervised child. The platform media framework's
// backend does not exist here; a plan naming it is refused.

#include <tl/expected.hpp>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/capabilities.h"
#include "export/coordinator/validation.h"
#include "export/job.h"

namespace quorble::export_::encoder {

// What the encoder receives, borrowed for the call.
struct EncodeRequest {
  // The staging root holding "<prefix>_<index, five digits>.png".
  const std::filesystem::path& frame_directory;
  std::string_view frame_prefix;
  const std::filesystem::path& audio_path;
  const std::filesystem::path& output_path;
  const coordinator::ExportPlan& plan;
  const std::shared_ptr<std::atomic<bool>>& cancel;
};

class EncoderBackend {
 public:
  virtual ~EncoderBackend() = default;
  // Success once the output is complete on disk; `ExportCancelled` when the
  // cancel flag was seen.
  virtual tl::expected<void, ExportError> encode(const EncodeRequest& request) const = 0;
};

class SelectedEncoderBackend final : public EncoderBackend {
 public:
  explicit SelectedEncoderBackend(VideoBackend backend) : backend_(backend) {}
  tl::expected<void, ExportError> encode(const EncodeRequest& request) const override;
  // The same with explicit capabilities (tests, benchmarks).
  tl::expected<void, ExportError> encode(const EncodeRequest& request,
                                         const FfmpegCapabilities& capabilities) const;

 private:
  VideoBackend backend_;
};

// The image2 input pattern: the directory joined with "<prefix>_%05d.png",
// every "%" of the directory and the prefix doubled so the demuxer reads
// it as a literal character.
std::string ffmpeg_frame_pattern(const std::filesystem::path& frame_directory, std::string_view prefix);

// The argument vector (without the program) for the plan's format.
std::vector<std::string> ffmpeg_encode_arguments(const EncodeRequest& request, std::string_view encoder);

}  // namespace quorble::export_::encoder
