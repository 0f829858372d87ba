// The UI pass: from acquiring the window's surface texture to presenting
// it, with the composition render, the selection-bounds read-back, the UI,
// and the work that follows a presented frame.
#include <spdlog/spdlog.h>

#include <utility>

#include "app/app_log.h"
#include "app/gui_app.h"
#include <SDL_vulkan.h>
#include <imgui.h>

#include "command/actions/property.h"
#include "core/base/log_target.h"
#include "core/composition/composition.h"
#include "render/cache/preview_cache/preview_cache.h"
#include "render/profiler.h"
#include "ui/frame/draw_ui.h"
#include "ui/dialogs/preferences_dialog.h"
#include "ui/renderer/sdl_window.h"

namespace quorble::app {

namespace {



core::LogThrottle g_graph_perf_log;

std::uint32_t saturating_u32(std::size_t n) {
  return n > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(n);
}

// Submits the encoder's work; false when it could not be finished.
bool submit(render::GpuContext& gpu, render::gpu::CommandEncoder& encoder) {
  auto commands = encoder.finish();
  if (!commands) {
    app_log()->error("Frame commands could not be finished: {}", commands.error().message);
    return false;
  }
  if (auto submitted = gpu.queue.submit(*commands); !submitted) {
    app_log()->error("Frame commands could not be submitted: {}", submitted.error().message);
    return false;
  }
  return true;
}

}  // namespace

tl::expected<void, render::RenderSurfaceError> GuiApp::ui_pass(SDL_Window* window, UiPassInputs& in,
                                                               UiPassTimes& out) {
  using render::RenderSurfaceError;
  ++ui_passes;
  // 1. The surface texture. An occluded or minimised window has nothing to
  // show: the frame is skipped without touching the surface.
  if (!gpu->surface) return tl::unexpected(RenderSurfaceError::Lost);
  if (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) {
    return tl::unexpected(RenderSurfaceError::Cancelled);
  }
  const Instant acquire_started = Clock::now();
  auto acquired = gpu->surface->get_current_texture();
  out.surface_ms = ms_between(acquire_started, Clock::now());
  // Presentation always waits for the display (FIFO), so the acquisition
  // time is the display-wait estimate.
  out.wait_ms = out.surface_ms;
  if (in.playing_forward && out.surface_ms > 200.0) {
    app_log()->warn("[FREEZE] surface texture acquisition took {:.1f}ms during playback", out.surface_ms);
  }
  if (!acquired) {
    switch (acquired.error().kind) {
      case render::gpu::ErrorKind::SurfaceOutdated:
      case render::gpu::ErrorKind::SurfaceLost: return tl::unexpected(RenderSurfaceError::Lost);
      default: return tl::unexpected(RenderSurfaceError::Cancelled);
    }
  }
  if (acquired->suboptimal) {
    int w = 0, h = 0;
    SDL_Vulkan_GetDrawableSize(window, &w, &h);
    if (w > 0 && h > 0) gpu->resize(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  }

  // 2. View and encoder.
  Instant started = Clock::now();
  auto view = acquired->texture.create_view();
  out.view_ms = ms_between(started, Clock::now());
  if (!view) return tl::unexpected(RenderSurfaceError::Lost);
  started = Clock::now();
  auto encoder = gpu->device.create_command_encoder("GuiApp Render Encoder");
  out.encoder_ms = ms_between(started, Clock::now());
  if (!encoder) return tl::unexpected(RenderSurfaceError::Lost);

  // 3. The composition.
  auto& project = application.session.project;
  const render::CompositionLookup lookup = [&project](std::uint32_t id) { return project.composition_mut(id); };
  double total_render_ms = 0.0;
  if (in.draw_composition) {
    if (!in.canonical) return tl::unexpected(RenderSurfaceError::Lost);
    const CanonicalFrame frame = std::move(*in.canonical);
    in.canonical.reset();
    const Instant render_started = Clock::now();
    auto outcome = frame_renderer->execute(lookup, frame.request, frame.snapshot, frame.prepared, *encoder);
    out.scene_ms = ms_between(render_started, Clock::now());
    if (!outcome) {
      app_log()->error("Canonical preview frame failed: {}", outcome.error().to_string());
      return tl::unexpected(RenderSurfaceError::Lost);
    }
    const auto* rendered = std::get_if<render::RenderedFrame>(&*outcome);
    if (!rendered) return tl::unexpected(RenderSurfaceError::Cancelled);
    if (in.cache_key) {
      record_validated_frame(validated_frame_hashes, application.composition().version_tracker.global_version(),
                             in.cache_key->frame, in.cache_key->hash);
    }
    out.rendered_frame = rendered->frame_index;
    out.graph_ms = rendered->diagnostics.frame_stats.graph_execute_ms;
    ++composition_renders;
    if (g_graph_perf_log.due()) {
      app_log()->debug("[PERF] render graph: {:.2f}ms (total scene: {:.2f}ms)", out.graph_ms, out.scene_ms);
    }
    total_render_ms = out.scene_ms;
  }

  // 4. Selection bounds: the measurements of this frame come back before
  // the UI is recorded, so the viewport draws them at once.
  const Instant bounds_started = Clock::now();
  if (auto readback = renderer->prepare_visual_bounds_readback(application.composition(), *encoder)) {
    (void)submit(*gpu, *encoder);
    if (auto resolved = std::move(*readback).resolve(gpu->device); !resolved) {
      app_log()->error("Selection bounds unavailable: {}", resolved.error());
    }
    auto ui_encoder = gpu->device.create_command_encoder("GuiApp UI Encoder");
    if (!ui_encoder) return tl::unexpected(RenderSurfaceError::Lost);
    encoder = std::move(ui_encoder);
    out.bounds_ms = ms_between(bounds_started, Clock::now());
    total_render_ms += out.bounds_ms;
  }

  // 5. The UI.
  const Instant ui_started = Clock::now();
  ui::renderer::SdlWindowHandle handle(window);
  if (auto presented = ui->update_presentation(gpu->queue, handle, state); !presented) {
    app_log()->warn("UI presentation could not be updated: {}", presented.error());
  }
  int points_w = 0, points_h = 0, pixels_w = 0, pixels_h = 0;
  SDL_GetWindowSize(window, &points_w, &points_h);
  SDL_Vulkan_GetDrawableSize(window, &pixels_w, &pixels_h);
  const float ppp = points_w > 0 ? static_cast<float>(pixels_w) / static_cast<float>(points_w) : 1.0f;
  const double delta = ui_pass_ended_at ? ms_between(*ui_pass_ended_at, ui_started) / 1000.0 : 1.0 / 60.0;
  ui->begin_frame(static_cast<float>(points_w), static_cast<float>(points_h), ppp, delta);
  // The export dialog's project snapshot is taken again only when the
  // document's content changed, not every frame.
  std::shared_ptr<const core::Project> snapshot;
  if (state.export_state.dialog_open) {
    // The change counter moves with every edit as soon as it is seen, the
    // content revision when the document is next observed.
    const auto& persistence = application.session.persistence;
    const std::pair<std::uint64_t, std::uint64_t> revision{persistence.content_revision, persistence.change_counter};
    if (!export_snapshot || export_snapshot->first != revision) {
      export_snapshot = std::make_pair(revision, std::make_shared<const core::Project>(project.detached_clone()));
    }
    snapshot = export_snapshot->second;
  } else {
    export_snapshot.reset();
  }
  {
    auto [composition, history] = application.composition_and_history_mut();
    // The preferences dialog shows the caches' use while it is open.
    if (state.show_preferences) {
      state.render_cache_stats = ui::dialogs::cache_stats_snapshot(renderer->render_cache.stats());
    }
    const auto& texture = renderer->resources.composition;
    const bool shows_texture = editor_composition() && composition_texture_id.has_value();
    ui::draw_ui(ui->toolkit(), composition, snapshot, state, history,
                shows_texture ? static_cast<ImTextureID>(*composition_texture_id) : ImTextureID{},
                texture ? texture->width : 0, texture ? texture->height : 0, *renderer);
  }
  // The editor's own file dialog, over everything else.
  if (native_dialogs.draw_picker(ui->toolkit(), state.ui_language)) state.repaint_requested = true;

  // 6. Edits made by the UI move the document's change counter.
  const std::uint64_t signature = application.runtime_edit_activity_signature();
  auto& persistence = application.session.persistence;
  if (signature != persistence.edit_signature) {
    persistence.edit_signature = signature;
    persistence.pending_change = true;
    ++persistence.change_counter;
  }
  if (persistence.change_counter > catalog_synced_change_counter) sync_project_composition_catalog();

  // 7. The editor's intents and prompt answers, the automatic backup, and
  // the share panel's poll of a package save (it polls whether or not the
  // panel is open).
  process_editor_intents(window);
  maybe_auto_backup();
  poll_package_save();

  // 8. The window title follows the document, then the UI's playback
  // requests; the notifications are drawn by the UI frame.
  update_project_window_title(window);
  apply_pending_playback_intents();

  // 9. End the UI and paint it.
  if (auto drawn = ui->end_frame_and_draw(gpu->queue, *encoder, *view); !drawn) {
    app_log()->error("UI could not be drawn: {}", drawn.error());
  }
  if (ui_readback_target) {
    if (auto target = ui_readback_target->create_view()) {
      (void)ui->painter().draw(gpu->queue, *encoder, *target, ui->draw_data());
    }
  }
  ui_repaint_delay = ui->repaint_delay();
  // A package save in flight is polled again within 100 ms, even while the
  // rest of the editor is idle.
  if (package_save.receiver) ui_repaint_delay = std::min(ui_repaint_delay, std::chrono::nanoseconds(100'000'000));
  ui_pass_ended_at = Clock::now();
  out.ui_ms = ms_between(ui_started, *ui_pass_ended_at);

  // 10. Submit and present.
  const Instant submit_started = Clock::now();
  (void)submit(*gpu, *encoder);
  if (auto& profiler = renderer->resources.profiler) profiler->start_mapping();
  if (auto presented = gpu->surface->present(); !presented) {
    app_log()->warn("Frame could not be presented: {}", presented.error().message);
  }
  if (out.rendered_frame) last_rendered_frame = out.rendered_frame;
  out.submit_ms = ms_between(submit_started, Clock::now());
  if (in.playing_forward && out.submit_ms > 200.0) {
    app_log()->warn("[FREEZE] submit+present took {:.1f}ms during playback — GPU backpressure?", out.submit_ms);
  }

  // 11. Budgeted cache maintenance of an idle frame.
  if (!in.playing_forward && in.idle) {
    const Instant idle_started = Clock::now();
    auto& cache = renderer->render_cache.preview_cache();
    out.idle_ram = saturating_u32(cache.drain_completed_l2_budget(16, 1'500'000));
    out.idle_disk = saturating_u32(cache.drain_completed_disk_writes_budget(32, 500'000));
    cache.queue_disk_index_save_if_due();
    out.idle_ms = ms_between(idle_started, Clock::now());
  }

  // 12. A pending colour pick.
  const Instant pick_started = Clock::now();
  apply_color_pick();
  out.color_ms = ms_between(pick_started, Clock::now());

  // 13-14. Script and socket captures of this frame.
  const Instant shots_started = Clock::now();
  capture_ready_screenshots();
  out.screenshot_ms = ms_between(shots_started, Clock::now());
  (void)total_render_ms;
  return {};
}

void GuiApp::apply_color_pick() {
  // The viewport's eyedropper click is the same request as a pick queued
  // here: one consumer samples both.
  if (auto request = std::exchange(state.viewport.color_sample_request, std::nullopt)) {
    pending_color_pick = PendingColorPick{request->entity, std::move(request->property), {request->u, request->v}};
  }
  if (!pending_color_pick) return;
  const PendingColorPick pick = std::move(*pending_color_pick);
  pending_color_pick.reset();
  const auto log = app_log();
  log->debug("Processing Pending Color Pick: entity={}, path={}, uv=[{}, {}]", pick.entity.to_string(),
             pick.property_path, pick.uv[0], pick.uv[1]);
  const std::string base(color_pick_base_path(pick.property_path));
  log->debug("Base Property Path: {}", base);
  auto picked = renderer->pick_pixel(pick.uv[0], pick.uv[1]);
  if (!picked) {
    log->warn("Failed to pick pixel: {}", picked.error());
  } else {
    const core::Color color{(*picked)[0], (*picked)[1], (*picked)[2], (*picked)[3]};
    log->debug("Picked Color: [{}, {}, {}, {}]", color.r, color.g, color.b, color.a);
    const auto type = application.composition().get_property_value_type(pick.entity, base);
    core::PropertyValue value = color;
    if (type == core::PropertyValueType::ColorValue) value = core::ColorValue::make_solid(color);
    (void)application.execute(std::make_unique<command::SetPropertyCommand>(pick.entity, base, std::move(value)));
  }
  state.repaint_requested = true;
}

}  // namespace quorble::app
