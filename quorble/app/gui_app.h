#pragma once

// The desktop editor: owned by the window event loop, used only on the
// main thread. It holds the facade, the editor state, the GPU context and
// renderer, the UI renderer, the audio player and the frame-scheduling
// state, and offers the loop its entry points: the window, mouse and user
// events, the per-frame update and render, and the repaint and idle-wake
// decisions.

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <tl/expected.hpp>

#include "api/recovery/repository.h"
#include "api/session/application.h"
#include "app/auto_backup.h"
#include "app/background_prerender.h"
#include "app/cache_coordination.h"
#include "app/cache_validation.h"
#include "app/diagnostics_export.h"
#include "app/memory_warning.h"
#include "app/native_dialog_host.h"
#include "app/package_save.h"
#include "app/frame_identity.h"
#include "app/pacing.h"
#include "app/script_run.h"
#include "app/updater.h"
#include "app/user_event.h"
#include "audio/player.h"
#include "core/systems/manager.h"
#include "editor_state/editor_state.h"
#include "render/frame_renderer.h"
#include "render/gpu_context.h"
#include "render/renderer.h"
#include "ui/renderer/ui_renderer.h"

namespace quorble::app {

namespace ipc {
class Server;
}

// An error that stops start-up: a message and its chain of causes.
struct StartupError {
  std::string message;
  std::vector<std::string> causes;
  // "message: cause: cause".
  std::string to_string() const;
};

enum class AudioStatus : std::uint8_t { Ready = 0, Unavailable = 1, Retrying = 2 };

// A colour the user picked from the composition for a colour property.
struct PendingColorPick {
  core::EntityId entity;
  std::string property_path;
  std::array<float, 2> uv{0.0f, 0.0f};
};

// The path a picked colour is written to: a trailing channel suffix
// (".r", ".g", ".b", ".a", "_r", "_g", "_b", "_a") removed.
std::string_view color_pick_base_path(std::string_view path);

// What the UI pass reports back to the render step.
struct UiPassTimes {
  double surface_ms = 0.0;
  double wait_ms = 0.0;
  double acquire_ms = 0.0;
  double view_ms = 0.0;
  double encoder_ms = 0.0;
  double scene_ms = 0.0;
  double graph_ms = 0.0;
  double ui_ms = 0.0;
  double submit_ms = 0.0;
  double idle_ms = 0.0;
  std::uint32_t idle_ram = 0;
  std::uint32_t idle_disk = 0;
  double color_ms = 0.0;
  double screenshot_ms = 0.0;
  // The selection-bounds read-back: prepare, submit and resolve.
  double bounds_ms = 0.0;
  std::optional<std::uint32_t> rendered_frame;
};

// The canonical frame of a render: request, snapshot and prepared frame.
struct CanonicalFrame {
  render::FrameRequest request;
  render::EvaluationSnapshot snapshot;
  render::PreparedFrame prepared;
};

struct UiPassInputs {
  bool draw_composition = false;
  bool playing_forward = false;
  bool idle = false;
  std::optional<CanonicalFrame> canonical;
  std::optional<FrameIdentity> cache_key;
};

// How the audio output is opened; tests replace it.
using AudioOpener = std::function<tl::expected<std::unique_ptr<audio::AudioPlayer>, std::string>()>;

struct GuiAppOptions {
  // The GPU's validation layer (tests).
  bool gpu_validation = false;
  // Where bundled samples are looked for; none: beside the executable.
  std::optional<std::filesystem::path> samples_dir;
  AudioOpener open_audio;
  // The automation socket's path; none: QUORBLE_IPC_SOCKET or the default.
  std::optional<std::filesystem::path> ipc_socket;
};

class GuiApp {
 public:
  static tl::expected<std::unique_ptr<GuiApp>, StartupError> create(SDL_Window* window, EventLoopProxy proxy,
                                                                    GuiAppOptions options = {});
  ~GuiApp();
  GuiApp(const GuiApp&) = delete;
  GuiApp& operator=(const GuiApp&) = delete;

  // ---- the loop's entry points
  void init_accessibility(SDL_Window* window);
  // True: the state is saved and the loop must exit.
  bool handle_event(const SDL_Event& event, SDL_Window* window);
  void handle_mouse_motion(double dx, double dy);
  void handle_user_event(AppUserEvent event, SDL_Window* window);
  // A removed audio device (SDL_AUDIODEVICEREMOVED of an output).
  void handle_audio_device_removed(std::uint32_t device_id);
  void handle_memory_warning();
  bool needs_repaint() const;
  Instant next_idle_wake_deadline(Instant now) const;
  bool has_pending_background_work() const;
  void update_frame();
  // An error only when the canonical frame's snapshot or preparation fails.
  tl::expected<void, render::RenderFailure> render(SDL_Window* window);
  void persist_state_before_exit(SDL_Window* window);
  // Reads and clears the exit request.
  bool take_exit_request();

  // ---- playback
  void publish_playback_state();
  void apply_pending_playback_intents();

  // A project named on the command line, opened once start-up is done
  // through `OpenSample` when it is a listed sample, else `Open`.
  void open_project_argument(const std::filesystem::path& path, SDL_Window* window = nullptr);

  // ---- editor intents and prompt answers (once per frame, after the UI is
  // built): the queued intents in order, then the unsaved-changes answer,
  // then the recovery answer.
  void process_editor_intents(SDL_Window* window);
  void handle_history_operation(bool composition_scope, bool redo);

  // ---- project mutation results and reconciliation of the editor state
  void handle_project_mutation_request(api::session::ProjectMutationRequest request,
                                       std::optional<api::session::ProjectMutationConfirmation> confirmation);
  void finish_project_mutation(std::optional<api::session::ProjectMutationSummary> summary);
  void report_project_app_error(const api::diagnostics::AppError& error);
  void report_project_mutation_error(std::string_view error);
  void refresh_project_dirty_state();
  void sync_project_composition_catalog();

  // ---- project file flows
  // Defers New, Open and OpenSample behind the unsaved-changes prompt on a
  // dirty document; everything else runs at once.
  void handle_project_file_action(editor_state::ProjectFileAction action, SDL_Window* window);
  void execute_project_file_action(editor_state::ProjectFileAction action, SDL_Window* window);
  // True when the new document is in place and its persistence recorded.
  bool open_project_from(const std::filesystem::path& path, std::optional<std::string> saved_path, bool recovered);
  void finish_project_replacement();
  void remember_recent_project(const std::filesystem::path& path);
  void update_project_window_title(SDL_Window* window);
  // The recovery store the open and save flows use.
  api::recovery::RecoveryRepository recovery_repository() const;

  // Runs after the next file action that succeeds.
  std::optional<editor_state::PendingProjectTransition> after_save_transition;
  // The last title sent to the window.
  std::string window_title_cache;
  std::uint64_t window_title_updates = 0;
  // The content revision last made safe by a save, an open or a backup.
  std::uint64_t resume_synced_revision = 0;
  // The change counter the composition catalog was last synced at.
  std::uint64_t catalog_synced_change_counter = 0;
  // How many document replacements finished (tests and diagnostics).
  std::uint64_t project_replacements = 0;

  // ---- members (main thread only; C++ releases them bottom-up, so the
  // facade goes last)
  editor_state::EditorState state;
  api::session::Application application;
  std::shared_ptr<render::GpuContext> gpu;
  std::unique_ptr<render::Renderer> renderer;
  std::unique_ptr<render::FrameRenderer> frame_renderer;
  EventLoopProxy proxy;
  std::optional<AppUpdater> updater;
  std::unique_ptr<ui::renderer::UiRenderer> ui;
  core::SystemManager system_manager;
  std::unique_ptr<audio::AudioPlayer> audio_player;
  AudioOpener open_audio;

  // Shell-side editor flags the editor state does not carry yet: the
  // timeline sets them once its panels exist.
  bool scrubbing = false;
  bool play_every_frame = false;
  bool interaction_active = false;
  bool editor_drag = false;
  std::optional<PendingColorPick> pending_color_pick;
  // The project snapshot the export dialog reads, with the document's
  // content revision and change counter it was taken at.
  std::optional<std::pair<std::pair<std::uint64_t, std::uint64_t>, std::shared_ptr<const core::Project>>>
      export_snapshot;

  // ---- frame scheduling (instants on the monotonic clock)
  Instant started_at;
  Instant last_update_started_at;
  Instant last_tick_at;
  Instant last_scrub_at;
  Instant last_input_at;
  Instant last_worker_wake_at;
  Instant last_backup_check_at;
  Instant last_render_at;
  Instant render_gap_since;
  Instant last_composition_render_at;
  std::optional<Instant> previous_composition_render_at;
  Instant fps_sample_started_at;
  std::uint32_t fps_sample_frames = 0;
  Instant ui_fps_sample_started_at;
  std::uint32_t ui_fps_sample_frames = 0;
  Instant last_frame_cpu_log_at;
  std::optional<Instant> memory_pressure_release_at;
  std::chrono::nanoseconds ui_repaint_delay{0};
  std::optional<Instant> ui_pass_ended_at;
  std::deque<double> frame_interval_history;
  double last_rendered_time = -1.0;
  std::optional<std::uint32_t> last_rendered_frame;
  std::uint32_t last_preview_scale = 0;
  std::array<std::uint32_t, 2> last_composition_size{0, 0};
  struct AppliedRenderSize {
    std::uint32_t composition_width = 0, composition_height = 0;
    std::uint32_t preview_width = 0, preview_height = 0;
    std::uint32_t preview_scale = 0;
    bool operator==(const AppliedRenderSize&) const = default;
  };
  std::optional<AppliedRenderSize> last_applied_render_size;
  std::optional<ui::renderer::TextureId> composition_texture_id;
  double canonical_prepare_ms = 0.0;
  // Playback statistics the diagnostics show (the editor state has no
  // place for them yet): composition renders per second, the intervals
  // between them in ms, and the UI's frames per second and CPU time.
  struct PlaybackStats {
    double composition_fps = 0.0;
    double last_interval_ms = 0.0;
    double interval_p95_ms = 0.0;
    double interval_max_ms = 0.0;
    double ui_fps = 0.0;
    double frame_cpu_ms = 0.0;
  } playback_stats;
  std::uint64_t last_seen_history_revision = 0;
  bool prerender_ready = false;
  bool validation_ready = false;
  bool disk_status_scan_requested = false;
  bool exit_requested = false;
  // The editor was already playing at the previous render.
  bool measured_advance = false;
  // No edit interaction runs: playback may present validated cached frames.
  bool validated_playback = true;
  bool accessibility_initialized = false;

  // ---- per-frame update state
  double frame_accumulator = 0.0;
  AudioStatus audio_status = AudioStatus::Ready;
  std::uint32_t audio_retry_attempts = 0;
  std::optional<Instant> audio_retry_at;
  std::uint64_t audio_status_changes = 1;
  std::uint64_t audio_resyncs = 1;
  std::optional<CachedFrameToPresent> cached_frame_to_present;
  std::uint64_t last_seen_composition_version = 0;
  std::optional<ValidatedFrameHashes> validated_frame_hashes;
  std::vector<CachedFrameToPresent> pending_validated_frames;
  std::uint64_t cache_validation_generation = 0;
  struct PausedEvaluation {
    double time = 0.0;
    std::uint64_t version = 0;
    std::optional<std::uint32_t> editor_composition;
  };
  // None: never evaluated while paused since the last jump.
  std::optional<PausedEvaluation> last_paused_evaluation;
  // The editor state's audio status text (a message key), empty when fine.
  std::string audio_status_text;
  double last_evaluation_ms = 0.0;
  double last_update_ms = 0.0;
  std::uint64_t system_updates = 0;
  std::uint64_t system_runs = 0;

  // ---- what the last frames did (diagnostics and tests)
  std::uint64_t frames_rendered = 0;
  std::uint64_t composition_renders = 0;
  std::uint64_t ui_passes = 0;
  std::optional<render::RenderSurfaceError> last_ui_pass_outcome;
  // The last UI pass's own times (diagnostics and benchmarks).
  UiPassTimes last_ui_pass_times;
  // The kinds (variant indices) of the last user events handled, oldest
  // first, at most 32.
  std::deque<std::size_t> user_event_trail;
  // When set, the UI pass paints its draw lists into this texture too (the
  // app harness reads it back).
  std::optional<render::gpu::Texture> ui_readback_target;

  // The editor composition: the one the viewport and timeline show.
  std::optional<std::uint32_t> editor_composition() const;
  // The document's current path, none while untitled.
  std::optional<std::string> document_path() const;
  std::uint64_t preview_cache_scope_hash() const;
  // The frame's cache identity and whether the preview cache holds it
  // (render step, only when the composition is drawn).
  std::pair<std::optional<FrameIdentity>, bool> frame_identity();
  // The active composition's layers whose content draws something (not
  // audio, adjustment or null), in layer order.
  std::vector<core::EntityId> measurable_layers() const;
  // Asks the renderer to measure those layers in the frame on screen.
  void request_visual_bounds();

  // ---- file dialogs, automatic backup, package saves, memory warning
  // Opens the request's file dialog, or drops the request while another is
  // open.
  void start_native_dialog(NativeDialogRequest request);
  // The answer of the open dialog (none: cancelled).
  void finish_native_dialog(std::optional<std::vector<std::string>> paths, SDL_Window* window);
  // Once per frame after the intents: starts a backup when one is due.
  void maybe_auto_backup();
  // The backup job's wake-up.
  void handle_auto_backup_finished();
  void report_auto_backup_failure(const std::string& error);
  void handle_project_package_save(std::filesystem::path destination, std::set<std::uint64_t> embedded_assets);
  // The share panel's per-frame poll of the package save in flight.
  void poll_package_save();
  // True when a memory warning starts (the system is read at most once a
  // second).
  bool poll_memory_pressure(Instant now);

  NativeDialogHost native_dialogs;
  // Shows the dialogs; none: no dialog program is installed, and the
  // editor's own picker is used.
  std::shared_ptr<DialogBackend> dialog_backend;
  DiagnosticsExportState diagnostics_export;
  std::filesystem::path backups_dir;
  std::optional<std::thread> backup_job;
  std::optional<OneShotReceiver<AutoBackupCompletion>> backup_completions;
  // A Lua script runs inside the editor (no backup starts meanwhile).
  bool script_run_active = false;
  PackageSaveState package_save;
  std::shared_ptr<PackageSaveOrder> package_save_order = std::make_shared<PackageSaveOrder>();
  std::optional<MemoryWarningPoller> memory_poller;
  // The script panel's file: its path, whether the text changed since it
  // was read or written, and the status line.
  struct ScriptFile {
    std::optional<std::filesystem::path> path;
    bool modified = false;
    std::string status;
  } script_file;
  // How long shutdown waits for each worker.
  std::chrono::milliseconds shutdown_wait{1000};

  // ---- preview-cache coordination and the background cache workers
  // The context a validation pass was asked for.
  struct ValidationContext {
    std::uint32_t editor_composition = 0;
    std::uint64_t composition_version = 0;
    std::uint32_t composition_width = 0, composition_height = 0;
    std::uint32_t preview_width = 0, preview_height = 0;
    std::uint32_t preview_scale = 0;
    std::uint64_t config_hash = 0;
    bool operator==(const ValidationContext&) const = default;
  };
  struct AppliedCacheLimits {
    std::uint64_t vram = 0, ram = 0, disk = 0;
    bool ram_enabled = true;
    bool operator==(const AppliedCacheLimits&) const = default;
  };
  std::unique_ptr<CacheValidationHandle> cache_validation;
  std::unique_ptr<BackgroundPrerenderHandle> prerender;
  PrerenderCoordinator prerender_coordinator;
  std::uint64_t last_seen_cache_change = UINT64_MAX;
  std::optional<std::uint32_t> cache_scope_composition;
  std::optional<CacheDiagnosticVisit> cache_diagnostic_visit;
  std::optional<ValidationContext> validation_request;
  std::optional<std::uint32_t> validation_in_flight;
  bool validation_uninterruptible = false;
  std::optional<std::uint32_t> disk_preload_anchor;
  std::uint32_t disk_preload_cursor = 0;
  std::map<std::uint32_t, std::uint64_t> disk_preload_queued;
  std::optional<Instant> disk_preload_progress_at;
  std::uint64_t disk_preload_last_inflight = 0;
  Instant last_cache_maintenance_at;
  std::optional<AppliedCacheLimits> last_applied_cache_limits;
  // Prerendered frames handed to the preview cache (tests, diagnostics).
  std::uint64_t prerender_frames_stored = 0;

  bool has_pending_disk_preload_scan() const;
  void sync_preview_memory_cache_bar();
  void request_disk_cache_status_scan();
  void retarget_disk_preload_to_frame(std::uint32_t frame);
  // Starts both workers (start-up).
  void spawn_cache_workers();
  // Raises the shared validation generation, drops the batches waiting and
  // stores the new value.
  void advance_validation_generation();
  void restart_validation();
  void reset_disk_preload();
  void clear_cache_bar();
  // Input and memory warnings: the prerender worker yields and an
  // interruptible validation pass is cancelled.
  void interrupt_cache_workers();
  // The frame render's cache steps.
  void reset_cache_for_edit();
  void reset_cache_for_scale();
  void check_cache_composition_switch(Instant frame_start, bool busy);
  void finish_expired_cache_visit(Instant frame_start);
  void run_cache_maintenance(Instant frame_start, bool idle, bool recently_active);
  void apply_cache_configuration(Instant frame_start, bool config_changed, bool size_changed);
  void apply_playback_transition(bool playing);
  void tick_prerender_frame();
  // 0 no held frame, 1 stored, 2 discarded as outdated, 3 still held.
  std::uint8_t flush_pending_prerender_store(std::uint64_t version);
  // The validated hash of a frame of the active composition's version.
  std::optional<std::uint64_t> current_validated_frame_hash(std::uint32_t frame) const;

  // ---- Lua script runs and the automation socket (main thread)
  // Starts a run (from the script panel without `ipc`, from the socket with
  // it); the error is an automation error or a plain message.
  tl::expected<void, std::string> start_lua_script_with_options(api::automation::LuaAutomationRequest request,
                                                                std::optional<IpcLuaRun> ipc);
  // Like the above, keeping the automation error as it is.
  tl::expected<void, api::automation::AutomationError> start_lua_script(api::automation::LuaAutomationRequest request,
                                                                        std::optional<IpcLuaRun> ipc);
  // At most one resumption of the run; once per frame update.
  void tick_lua_script();
  void rollback_lua_script(GuiScriptRun run, const api::automation::AutomationError& error);
  void rollback_lua_script_state(LuaScriptRollbackState state, const api::automation::AutomationError& error);
  void apply_lua_control_requests(std::vector<api::session::ControlRequest> requests);
  // Drains and handles every waiting socket request.
  void process_ipc_requests();
  // The success answer of a socket run that was not a dry run (saving
  // first when it asked to), as compact JSON text.
  tl::expected<std::string, std::string> finish_ipc_lua_script(const IpcLuaRun& ipc,
                                                                const api::automation::AutomationExecutionReport& report);
  void fail_ipc_screenshots(std::vector<PendingIpcScreenshot> shots, std::string_view message);
  // Moves the captures due at `frame_time` into this frame's lists.
  void take_ready_screenshots(double frame_time);
  // After the frame was presented: captures and answers the ready shots.
  void capture_ready_screenshots();

  std::optional<GuiScriptRun> script_run;
  // The script panel's output line.
  std::optional<std::string> script_output;
  std::vector<PendingIpcScreenshot> pending_ipc_screenshots;
  // Script captures: (time, path).
  std::vector<std::pair<double, std::string>> pending_screenshots;
  std::vector<PendingIpcScreenshot> ready_ipc_screenshots;
  std::vector<std::pair<double, std::string>> ready_screenshots;
  // Declared last so it goes first: its wake-ups post through `proxy`.
  std::unique_ptr<ipc::Server> ipc_server;

 private:
  explicit GuiApp(api::session::Application application);
  void input_activity();
  void run_audio_step(bool still_playing);
  void on_composition_changed(std::uint64_t version);
  tl::expected<void, render::RenderSurfaceError> ui_pass(SDL_Window* window, UiPassInputs& in, UiPassTimes& out);
  void apply_color_pick();
  void rebind_composition_texture();
  std::string toast_text(std::string_view key) const;
  void import_asset_into_layer(const editor_state::editor_intent::ImportAssetIntoLayer& request);
};

}  // namespace quorble::app
