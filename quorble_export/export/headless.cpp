#include "export/headless.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <limits>
#include <thread>

#include "audio/exporter.h"
#include "audio/wav.h"
#include "render/frame_renderer.h"
#include "render/gpu_context.h"
#include "render/renderer.h"

namespace quorble::export_ {

namespace {

constexpr const char* kHeadlessLog = "[quorble_export]";

ExportError render_cancelled() { return ExportError::from_typed(RenderCancelled{}); }

void saturating_increment(std::uint64_t& v) {
  if (v != std::numeric_limits<std::uint64_t>::max()) ++v;
}

std::pair<std::size_t, std::size_t> pixel_counts(const render::RgbaImage& image) {
  std::size_t opaque = 0, non_black = 0;
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    if (image.pixels[i + 3] != 0) ++opaque;
    if (image.pixels[i] != 0 || image.pixels[i + 1] != 0 || image.pixels[i + 2] != 0) ++non_black;
  }
  return {opaque, non_black};
}

// Whether the frame just drawn lacks a video picture that is still being
// decoded. A source that failed to decode is drawn as it is: waiting would
// not bring its picture.
bool waiting_for_video(const render::Renderer& renderer) {
  if (!renderer.visual_input_unresolved) return false;
  bool pending = false;
  for (const std::string& message : renderer.unresolved_visual_inputs) {
    if (message.starts_with("media.")) return false;
    if (message.starts_with("video frame not decoded yet:")) pending = true;
  }
  return pending;
}

}  // namespace

bool is_render_cancelled(const ExportError& error) noexcept { return error.get_if<RenderCancelled>() != nullptr; }

core::SystemManager new_headless_system_manager() { return core::new_standard_system_manager(); }

HeadlessExportContext::HeadlessExportContext() = default;
HeadlessExportContext::HeadlessExportContext(HeadlessExportContext&&) noexcept = default;
HeadlessExportContext& HeadlessExportContext::operator=(HeadlessExportContext&&) noexcept = default;
HeadlessExportContext::~HeadlessExportContext() {
  // The frame renderer holds a reference to the renderer.
  frames.reset();
  renderer.reset();
}

tl::expected<HeadlessExportContext, ExportError> initialize_headless_renderer(
    core::Project& project, std::uint32_t composition_id, std::uint32_t width, std::uint32_t height,
    const render::GpuContextOptions& options) {
  // Media files may have come or gone since the project was copied.
  if (project.assets) project.assets->refresh_runtime_availability_all();
  spdlog::debug("{} Initializing Headless GPU Context...", kHeadlessLog);
  auto gpu = render::GpuContext::create_headless(64, 64, options);
  if (!gpu) return tl::unexpected(ExportError(gpu.error()).context("Failed to initialize headless GPU context"));
  spdlog::info("{} Headless GPU adapter: {}", kHeadlessLog, (*gpu)->adapter_info.name);
  if (auto ok = (*gpu)->verify_headless_offscreen_rendering(); !ok)
    return tl::unexpected(ExportError(ok.error()).context("Headless GPU preflight failed before scene rendering"));

  spdlog::debug("{} Initializing Renderer...", kHeadlessLog);
  auto composition = require_composition(project, composition_id);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  auto renderer = render::Renderer::create(*gpu, (*composition)->config);
  if (!renderer) return tl::unexpected(ExportError(renderer.error()).context("Failed to initialize renderer"));
  (*renderer)->update_config((*composition)->config);
  spdlog::debug("{} Headless renderer raster samples: {}", kHeadlessLog, (*renderer)->sample_count);
  if (auto ok = (*renderer)->verify_headless_layer_raster_pipeline(); !ok)
    return tl::unexpected(
        ExportError(ok.error()).context("Headless layer raster preflight failed before scene rendering"));
  if (auto ok = (*renderer)->set_composition_size(std::max(width, 1u), std::max(height, 1u)); !ok)
    return tl::unexpected(ExportError(ok.error()).context("Failed to initialize renderer"));

  HeadlessExportContext context;
  context.gpu = std::move(*gpu);
  context.renderer = std::move(*renderer);
  context.frames = std::make_unique<render::FrameRenderer>(*context.renderer);
  context.logical_width = context.render_width = std::max(width, 1u);
  context.logical_height = context.render_height = std::max(height, 1u);
  context.systems = new_headless_system_manager();
  auto revision = project_content_revision(project);
  if (!revision) return tl::unexpected(std::move(revision.error()));
  context.content_revision = *revision;
  return context;
}

tl::expected<render::RgbaImage, ExportError> render_headless_frame(core::Project& project,
                                                                   std::uint32_t composition_id,
                                                                   HeadlessExportContext& context,
                                                                   std::uint32_t frame_label, bool diagnostics,
                                                                   const Background& background, bool render_option,
                                                                   double time, double frame_duration) {
  if (context.cancel && context.cancel->load(std::memory_order_acquire)) return tl::unexpected(render_cancelled());
  auto found = require_composition(project, composition_id);
  if (!found) return tl::unexpected(std::move(found.error()));
  core::Composition& composition = **found;
  composition.current_time = time;

  saturating_increment(context.frames_rendered);
  const std::size_t ran = context.systems.update_all(composition, frame_duration);
  for (std::size_t i = 0; i < context.systems.systems().size(); ++i)
    saturating_increment(i < ran ? context.system_updates : context.system_skips);

  render::Renderer& renderer = *context.renderer;
  render::FrameRequest request;
  request.source = diagnostics ? "headless-export-diagnostics" : "headless-frame";
  request.composition_id = composition_id;
  request.time = time;
  // Not the composition texture's size: the frame renderer resizes that to
  // the render size, and a scaled-down frame would then be placed as if the
  // composition were that small.
  request.logical_width = context.logical_width;
  request.logical_height = context.logical_height;
  request.render_width = context.render_width;
  request.render_height = context.render_height;
  request.preview_scale_percent = context.render_quality;
  request.full_resolution = context.render_width == context.logical_width &&
                            context.render_height == context.logical_height &&
                            context.render_quality == 100;
  request.transparent_background = background[3] == 0.0;
  // Exported and prerendered frames are rendered afresh rather than read
  // back from the preview cache.
  request.bypass_preview_cache = render_option;

  const render::CompositionLookup lookup = [&project](std::uint32_t id) { return project.composition_mut(id); };
  const auto wait_start = std::chrono::steady_clock::now();
  auto wait_end = wait_start + context.video_wait_limit;
  if (context.deadline) wait_end = std::min(wait_end, *context.deadline);
  std::optional<render::EvaluationSnapshot> snapshot;
  for (;;) {
    auto built = render::EvaluationSnapshotBuilder::build(lookup, request);
    if (!built)
      return tl::unexpected(ExportError(built.error().to_string()).context(fmt::format("Failed to evaluate frame {}", frame_label)));
    snapshot = std::move(*built);

    auto encoder = context.gpu->device.create_command_encoder("Export Encoder");
    if (!encoder)
      return tl::unexpected(ExportError(encoder.error().message).context(fmt::format("Render error at frame {}", frame_label)));
    auto prepared = context.frames->prepare(lookup, request, *snapshot);
    if (!prepared)
      return tl::unexpected(ExportError(prepared.error().to_string()).context(fmt::format("Render error at frame {}", frame_label)));
    auto outcome = context.frames->execute(lookup, request, *snapshot, *prepared, *encoder);
    if (!outcome)
      return tl::unexpected(ExportError(outcome.error().to_string()).context(fmt::format("Render error at frame {}", frame_label)));
    if (std::holds_alternative<render::CancelledFrame>(*outcome) ||
        (context.cancel && context.cancel->load(std::memory_order_acquire)))
      return tl::unexpected(render_cancelled());
    auto commands = encoder->finish();
    if (!commands)
      return tl::unexpected(ExportError(commands.error().message).context(fmt::format("Render error at frame {}", frame_label)));
    if (auto submitted = context.gpu->queue.submit(*commands); !submitted)
      return tl::unexpected(ExportError(submitted.error().message).context(fmt::format("Render error at frame {}", frame_label)));
    // Video pictures are decoded on their own threads; a frame drawn before
    // they arrive shows an older picture or none.
    if (!waiting_for_video(renderer)) break;
    if (std::chrono::steady_clock::now() >= wait_end)
      return tl::unexpected(ExportError("video frame not decoded within the stage timeout")
                                .context(fmt::format("Render error at frame {}", frame_label)));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (context.cancel && context.cancel->load(std::memory_order_acquire)) return tl::unexpected(render_cancelled());
  }

  const std::size_t layer_count = snapshot->layer_data ? snapshot->layer_data->layer_infos.size() : 0;
  // The per-layer read-backs and pixel counts only feed debug lines; with
  // debug logging off they would cost a GPU read-back per layer per frame
  // for nothing.
  diagnostics = diagnostics && spdlog::should_log(spdlog::level::debug);
  if (diagnostics && snapshot->layer_data) {
    for (const auto& [layer, info] : snapshot->layer_data->layer_infos) {
      auto captured = renderer.capture_cached_layer_content(layer, info.content_version);
      if (!captured) {
        spdlog::debug("{} Headless layer raster output: id={} unavailable (content texture was not cached)", kHeadlessLog,
                      layer.to_string());
        continue;
      }
      if (!*captured)
        return tl::unexpected(
            ExportError(captured->error()).context("Failed to capture cached layer content for diagnostics"));
      const auto [opaque, non_black] = pixel_counts(**captured);
      const std::size_t total = std::size_t{(*captured)->width} * (*captured)->height;
      spdlog::debug("{} Headless layer raster output: id={} size={}x{} opaque={}/{} non_black={}/{}", kHeadlessLog,
                    layer.to_string(), (*captured)->width, (*captured)->height, opaque, total, non_black, total);
    }
  }

  auto image = renderer.capture_composition();
  if (!image) return tl::unexpected(ExportError(image.error()).context("Failed to capture composition"));
  if (diagnostics) {
    const auto [opaque, non_black] = pixel_counts(*image);
    const std::size_t total = std::size_t{image->width} * image->height;
    const auto& stats = renderer.frame_counters;
    spdlog::debug(
        "{} Headless frame diagnostics: frame={} layers={} graph=[content:{}, effect:{}, output:{}] passes={} "
        "draws={} effects={} opaque={}/{} non_black={}/{}",
        kHeadlessLog, frame_label, layer_count, stats.content, stats.effect, stats.output, stats.render_passes,
        stats.draw_calls, stats.effect_apply_calls, opaque, total, non_black, total);
  }
  return std::move(*image);
}

std::int16_t to_pcm16(float sample) noexcept {
  const float clamped = std::fmin(std::fmax(sample, -1.0f), 1.0f);
  // NaN clamps to -1 through fmax/fmin's NaN rule; silence is the sound
  // answer for it.
  if (std::isnan(sample)) return 0;
  return static_cast<std::int16_t>(std::trunc(clamped * 32767.0f));
}

tl::expected<HeadlessExportFrameSource, ExportError> HeadlessExportFrameSource::create(
    core::Project project, const coordinator::ExportPlan& plan) {
  auto revision = project_content_revision(project);
  if (!revision) return tl::unexpected(std::move(revision.error()));
  if (*revision != plan.expected_revision)
    return tl::unexpected(ExportError(
        fmt::format("export document revision changed: expected {}, got {}", plan.expected_revision, *revision)));
  for (auto& [id, composition] : project.compositions) {
    composition.evaluator.clear_cache();
    composition.clear_render_caches();
  }
  HeadlessExportFrameSource source;
  source.project_ = std::make_unique<core::Project>(std::move(project));
  auto context = initialize_headless_renderer(*source.project_, plan.composition_id, plan.width, plan.height);
  if (!context) return tl::unexpected(std::move(context.error()));
  if (!source.project_->composition_mut(plan.composition_id))
    return tl::unexpected(ExportError(fmt::format("composition {} not found", plan.composition_id))
                              .context("export composition is unavailable"));
  source.context_ = std::make_unique<HeadlessExportContext>(std::move(*context));
  source.composition_id_ = plan.composition_id;
  source.width_ = plan.width;
  source.height_ = plan.height;
  source.frames_per_second_ = std::max(plan.frames_per_second, 1u);
  source.start_frame_ = plan.start_frame;
  source.end_frame_ = plan.end_frame;
  source.keep_alpha_ = plan.keep_alpha;
  source.has_audio_ = plan.has_audio;
  return source;
}

void HeadlessExportFrameSource::set_cancel_flag(std::shared_ptr<std::atomic<bool>> cancel) {
  cancel_ = cancel;
  context_->cancel = std::move(cancel);
}

tl::expected<void, ExportError> HeadlessExportFrameSource::render_audio(const std::filesystem::path& wav_path,
                                                                        std::chrono::nanoseconds budget) {
  const auto start = std::chrono::steady_clock::now();
  spdlog::debug("{} Rendering audio...", kHeadlessLog);
  const auto cancelled = [&] { return cancel_ && cancel_->load(std::memory_order_acquire); };
  core::Composition* composition = project_->composition_mut(composition_id_);
  if (!composition) return tl::unexpected(ExportError(fmt::format("composition {} not found", composition_id_)));
  const audio::CompositionLookup lookup = [this](std::uint32_t id) -> const core::Composition* {
    return project_->composition_mut(id);
  };
  audio::AudioExporter exporter;
  const double frame_duration = 1.0 / double(frames_per_second_);
  std::vector<float> mixed;
  for (std::uint32_t k = start_frame_; k < end_frame_; ++k) {
    if (cancelled()) return tl::unexpected(cancelled_error());
    if (std::chrono::steady_clock::now() - start >= budget)
      return tl::unexpected(ExportError("audio rendering exceeded its stage timeout"));
    const double time = double(k) * frame_duration;
    composition->current_time = time;
    const auto frame = exporter.render_frame(*composition, lookup, 44100, time, frame_duration);
    mixed.insert(mixed.end(), frame.begin(), frame.end());
  }
  std::vector<std::int16_t> samples(mixed.size());
  for (std::size_t i = 0; i < mixed.size(); ++i) {
    if (i % 8192 == 0) {
      if (cancelled()) return tl::unexpected(cancelled_error());
      if (std::chrono::steady_clock::now() - start >= budget)
        return tl::unexpected(ExportError("audio finalization exceeded its stage timeout"));
    }
    samples[i] = to_pcm16(mixed[i]);
  }
  if (auto written = audio::write_wav_file(wav_path.string(), samples, 44100, 2); !written)
    return tl::unexpected(
        ExportError(written.error()).context(fmt::format("Failed to write export audio at {}", wav_path.string())));
  return {};
}

}  // namespace quorble::export_
