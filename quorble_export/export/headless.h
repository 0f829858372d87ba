#pragma once

// Compositions rendered without a window: the headless renderer state (its
// own GPU device, renderer, evaluation systems and counters), one frame
// rendered and read back as RGBA, and the export job's source of frames and
// audio. A job never touches the editor's window, device or caches.

#include <tl/expected.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/systems/manager.h"
#include "export/coordinator/validation.h"
#include "export/job.h"
#include "export/project.h"
#include "render/capture.h"
#include "render/gpu_context.h"
#include "render/surface_error.h"

namespace quorble::render {
class GpuContext;
class Renderer;
class FrameRenderer;
}  // namespace quorble::render

namespace quorble::export_ {

// The render-cancelled error carried inside an ExportError.
struct RenderCancelled {
  std::string display_text() const { return std::string(render::display_text(render::RenderSurfaceError::Cancelled)); }
};
bool is_render_cancelled(const ExportError& error) noexcept;

// The dependency system (skips when unchanged) and then the property
// system (always runs), as every frame loop runs them.
core::SystemManager new_headless_system_manager();

struct HeadlessExportContext {
  HeadlessExportContext();
  HeadlessExportContext(HeadlessExportContext&&) noexcept;
  HeadlessExportContext& operator=(HeadlessExportContext&&) noexcept;
  ~HeadlessExportContext();

  std::unique_ptr<render::Renderer> renderer;
  std::unique_ptr<render::FrameRenderer> frames;
  std::shared_ptr<render::GpuContext> gpu;
  core::SystemManager systems;
  std::shared_ptr<std::atomic<bool>> cancel;
  // The composition's own size, in which layers are placed; the frame is
  // drawn at the render size (smaller for a scaled-down preview).
  std::uint32_t logical_width = 1;
  std::uint32_t logical_height = 1;
  std::uint32_t render_width = 1;
  std::uint32_t render_height = 1;
  std::uint32_t render_quality = 100;
  std::uint64_t frames_rendered = 0;
  std::uint64_t system_updates = 0;
  std::uint64_t system_skips = 0;
  std::uint64_t content_revision = 0;
  // How long one frame waits for the pictures of its video layers to be
  // decoded; a job's own deadline, when set, ends the wait sooner.
  std::chrono::nanoseconds video_wait_limit = std::chrono::seconds(120);
  std::optional<std::chrono::steady_clock::time_point> deadline;
};

// `options` are the GPU context's (tests turn the validation layer on).
tl::expected<HeadlessExportContext, ExportError> initialize_headless_renderer(
    core::Project& project, std::uint32_t composition_id, std::uint32_t width, std::uint32_t height,
    const render::GpuContextOptions& options = {});

// Red, green, blue, alpha; only alpha is read (exactly 0: transparent).
using Background = std::array<double, 4>;
inline constexpr Background kOpaqueBlack = {0, 0, 0, 1};
inline constexpr Background kTransparent = {0, 0, 0, 0};

// The frame at `time`, read back as premultiplied RGBA rows top to bottom.
// Video layers show the picture of that time: the frame is drawn again
// until their decoders have delivered it (a source that fails to decode
// is drawn as it is), and fails when the wait passes the context's limit.
tl::expected<render::RgbaImage, ExportError> render_headless_frame(core::Project& project,
                                                                   std::uint32_t composition_id,
                                                                   HeadlessExportContext& context,
                                                                   std::uint32_t frame_label, bool diagnostics,
                                                                   const Background& background, bool render_option,
                                                                   double time, double frame_duration);

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Mixes the planned frames' audio into a 16-bit stereo 44.1 kHz WAV file
  // within the budget.
  virtual tl::expected<void, ExportError> render_audio(const std::filesystem::path& wav_path,
                                                       std::chrono::nanoseconds budget) = 0;
};

class HeadlessExportFrameSource final : public FrameSource {
 public:
  static tl::expected<HeadlessExportFrameSource, ExportError> create(core::Project project,
                                                                     const coordinator::ExportPlan& plan);

  void set_cancel_flag(std::shared_ptr<std::atomic<bool>> cancel);
  tl::expected<void, ExportError> render_audio(const std::filesystem::path& wav_path,
                                               std::chrono::nanoseconds budget) override;

  core::Project& project() { return *project_; }
  HeadlessExportContext& context() { return *context_; }
  std::uint32_t start_frame() const { return start_frame_; }
  std::uint32_t end_frame() const { return end_frame_; }

 private:
  HeadlessExportFrameSource() = default;
  std::uint32_t composition_id_ = 0;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t frames_per_second_ = 1;
  std::uint32_t start_frame_ = 0;
  std::uint32_t end_frame_ = 0;
  bool keep_alpha_ = false;
  bool has_audio_ = false;
  std::unique_ptr<HeadlessExportContext> context_;
  // Held by pointer: the frame lookups keep referring to its compositions.
  std::unique_ptr<core::Project> project_;
  std::shared_ptr<std::atomic<bool>> cancel_;
};

// 16-bit conversion of mixed samples: clamped to −1..1, times 32767,
// truncated towards zero.
std::int16_t to_pcm16(float sample) noexcept;

}  // namespace quorble::export_
