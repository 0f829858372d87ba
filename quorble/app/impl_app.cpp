// Start-up of the editor: every long-lived service in a fixed order, the
// bundled samples, and the project named on the command line.
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include <spdlog/spdlog.h>

#include "api/project/project_io.h"
#include "api/session/image_size.h"
#include "app/app_log.h"
#include "app/ipc_server.h"
#include "app/gui_app.h"
#include <SDL_vulkan.h>
#include "app/error_text.h"
#include "app/samples.h"
#include "audio/sources.h"
#include "core/base/log_target.h"
#include "core/project/asset_registry.h"
#include "editor_state/layout.h"
#include "export/artifact/guard.h"
#include "render/cache/preview_cache/memory_pressure.h"
#include "editor_state/preferences.h"
#include "editor_state/recent_projects.h"
#include "logging/logging.h"
#include "ui/i18n/catalogue.h"
#include "ui/i18n/lookup.h"
#include "ui/renderer/fonts.h"
#include "ui/renderer/sdl_window.h"

namespace quorble::app {

namespace {


// Every character the UI's own texts use, in both languages, beside
// printable ASCII; user text outside them shows once its glyphs are baked.
std::vector<std::uint32_t> ui_code_points() {
  std::vector<std::string_view> texts;
  texts.reserve(ui::i18n::catalogue_row_count() * 2);
  for (std::size_t i = 0; i < ui::i18n::catalogue_row_count(); ++i) {
    const ui::i18n::CatalogueRow row = ui::i18n::catalogue_row(i);
    texts.push_back(row.english);
    texts.push_back(row.japanese);
  }
  std::vector<std::uint32_t> points = ui::renderer::text_code_points(texts);
  for (std::uint32_t c = 0x20; c < 0x7F; ++c) points.push_back(c);
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

tl::expected<std::unique_ptr<audio::AudioPlayer>, std::string> open_default_audio() {
  return audio::AudioPlayer::create();
}

}  // namespace

std::string_view color_pick_base_path(std::string_view path) {
  if (path.size() < 2) return path;
  static constexpr std::string_view kSuffixes[] = {".r", ".g", ".b", ".a", "_r", "_g", "_b", "_a"};
  for (const auto suffix : kSuffixes) {
    if (path.ends_with(suffix)) return path.substr(0, path.size() - 2);
  }
  return path;
}

GuiApp::GuiApp(api::session::Application app) : application(std::move(app)) {}

GuiApp::~GuiApp() {
  // A backup job not waited for by the shutdown owns its project copy; it
  // is left to finish.
  if (backup_job && backup_job->joinable()) backup_job->detach();
  // Everything that holds GPU objects goes while the device still lives;
  // the device finishes its work first.
  if (gpu) (void)gpu->device.poll(render::gpu::PollMode::Wait);
  frame_renderer.reset();
  ui.reset();
  renderer.reset();
  audio_player.reset();
}

std::string GuiApp::toast_text(std::string_view key) const {
  // Keys made at run time are looked up in the language's table.
  return std::string(ui::i18n::catalogue_table(state.ui_language).get(key).value_or(key));
}

tl::expected<std::unique_ptr<GuiApp>, StartupError> GuiApp::create(SDL_Window* window, EventLoopProxy proxy,
                                                                    GuiAppOptions options) {
  const auto log = app_log();
  log->info("Quorble motion graphics editor ({}, development phase)", logging::architecture_name());
  log->info("{}\n", std::string(39, '='));

  // The facade, with the audio duration loader of the project.
  std::unique_ptr<GuiApp> app(new GuiApp(api::session::Application::create()));
  app->application.session.project.set_duration_loader(
      [](const std::string& path) { return audio::audio_file_duration(path); });
  // Image imports need the image size reader before any project opens.
  if (!core::read_image_size("") &&
      core::read_image_size("").error().message == "image decoding is not available") {
    log->error("image size reader missing after the facade's start; installing it");
    api::session::install_image_size_reader();
  }

  log->info("Initializing GPU Context...");
  auto gpu = render::GpuContext::create(window, {.validation = options.gpu_validation});
  if (!gpu) return tl::unexpected(StartupError{gpu.error(), {}});
  app->gpu = *gpu;

  // The renderer announces itself ("Initializing Renderer (v2
  // implementation)...") when it is made.
  auto renderer = render::Renderer::create(app->gpu, app->application.composition().config);
  if (!renderer) return tl::unexpected(StartupError{"Failed to create renderer", {renderer.error()}});
  app->renderer = std::move(*renderer);
  app->renderer->headless = false;
  app->frame_renderer = std::make_unique<render::FrameRenderer>(*app->renderer);

  // The automation socket, which also keeps a second editor from starting.
  {
    ipc::ServerOptions ipc_options;
    ipc_options.path = options.ipc_socket;
    auto server = ipc::Server::start([proxy] { (void)proxy.post(user_event::IpcRequestsPending{}); },
                                     std::move(ipc_options));
    if (!server) return tl::unexpected(server.error());
    app->ipc_server = std::move(*server);
  }

  log->info("Initializing UI Renderer...");
  auto ui = ui::renderer::UiRenderer::create(app->gpu->device, app->gpu->queue, app->gpu->get_format(),
                                             ui::renderer::find_ui_fonts(), ui_code_points());
  if (!ui) return tl::unexpected(StartupError{"Failed to create UI renderer", {ui.error()}});
  app->ui = std::move(*ui);
  app->ui->set_window(window);

  app->state = editor_state::EditorState::load();
  editor_state::apply_preferences(app->state);

  // No update framework on Linux: no updater, no record.
  app->updater = AppUpdater::try_create();
  app->state.show_welcome = true;

  app->state.recent_projects = editor_state::load_recent_projects();
  const auto samples_dir = options.samples_dir ? options.samples_dir : bundled_samples_dir();
  if (auto samples = discover_samples(samples_dir); samples) {
    app->state.sample_projects = std::move(*samples);
  } else {
    log->warn("Bundled sample discovery failed: {}", samples.error());
    app->state.push_toast(editor_state::ToastSeverity::Error, app->toast_text("welcome.sample_unavailable"), 6.0f);
    app->state.sample_projects.clear();
  }

  ui::renderer::SdlWindowHandle handle(window);
  editor_state::load_last_layout(app->state, handle);

  int w = 0, h = 0;
  SDL_Vulkan_GetDrawableSize(window, &w, &h);
  if (w > 0 && h > 0 &&
      std::pair<std::uint32_t, std::uint32_t>(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)) !=
          app->gpu->get_size()) {
    app->gpu->resize(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  }

  app->rebind_composition_texture();

  app->system_manager = core::new_standard_system_manager();

  app->open_audio = options.open_audio ? options.open_audio : AudioOpener(open_default_audio);
  const Instant now = Clock::now();
  if (auto player = app->open_audio(); player) {
    app->audio_player = std::move(*player);
  } else {
    log->warn("Failed to initialize audio player: {}", player.error());
    app->state.push_toast(editor_state::ToastSeverity::Warning, app->toast_text("audio.output_unavailable"), 6.0f);
    app->audio_status = AudioStatus::Unavailable;
    app->audio_status_text = "audio.output_unavailable";
    app->audio_retry_at = now + std::chrono::seconds(1);
    app->audio_status_changes = 2;
    app->audio_resyncs = 2;
  }

  log->info("Starting render loop...");
  app->application.session.persistence.edit_signature = app->application.runtime_edit_activity_signature();
  app->last_seen_composition_version = app->application.composition().version_tracker.global_version();
  app->proxy = proxy;
  app->started_at = now;
  app->last_update_started_at = app->last_tick_at = app->last_scrub_at = app->last_input_at = now;
  app->last_worker_wake_at = now + std::chrono::milliseconds(50);
  app->last_backup_check_at = app->last_render_at = app->render_gap_since = now;
  app->last_composition_render_at = app->fps_sample_started_at = app->ui_fps_sample_started_at = now;
  app->last_frame_cpu_log_at = now;
  app->backups_dir = api::storage::app_paths().backups_dir;
  // An earlier run killed mid-export or mid-snapshot leaves its staging and
  // temporaries behind: an unfinished publish rolls back to the whole old
  // set before any new export touches that destination, and the recovery
  // folder drops the temporaries of writers that are gone.
  export_::artifact::recover_interrupted_publishes();
  for (const auto& name : app->recovery_repository().remove_stale_temporaries()) {
    log->info("Removed stale recovery temporary {}", name);
  }
  app->dialog_backend = find_system_dialog_backend();
  app->memory_poller.emplace([monitor = render::preview_cache::MemoryPressureMonitor()] { return monitor.warning_now(); });

  app->spawn_cache_workers();

  app->state.document = app->application.session.view();
  app->resume_synced_revision = app->application.session.persistence.content_revision;
  app->sync_project_composition_catalog();
  app->state.repaint_requested = true;
  app->publish_playback_state();
  return app;
}

void GuiApp::init_accessibility(SDL_Window* /*window*/) {
  // No platform accessibility bridge on Linux; the toolkit's tree is still
  // built each frame by the UI renderer.
  accessibility_initialized = true;
}

std::optional<std::uint32_t> GuiApp::editor_composition() const { return application.session.active_composition; }

std::optional<std::string> GuiApp::document_path() const { return application.session.persistence.source_path; }

bool GuiApp::take_exit_request() {
  const bool requested = exit_requested;
  exit_requested = false;
  return requested;
}

void GuiApp::rebind_composition_texture() {
  const auto& texture = renderer->resources.composition;
  auto& painter = ui->painter();
  if (!texture) {
    if (composition_texture_id) {
      app_log()->warn("Composition texture view is unavailable during UI rebind; clearing UI texture id");
      painter.forget_texture(*composition_texture_id);
    }
    composition_texture_id.reset();
    return;
  }
  // One id for the composition texture; registering again replaces it.
  constexpr ui::renderer::TextureId kCompositionTextureId = 2;
  if (auto set = painter.set_texture(kCompositionTextureId, texture->texture); !set) {
    app_log()->warn("Composition texture could not be registered with the UI: {}", set.error());
    composition_texture_id.reset();
    return;
  }
  composition_texture_id = kCompositionTextureId;
}

}  // namespace quorble::app
