// The shell's short-lived workers and their hand-over to the main thread:
// file dialogs, the automatic backup, package saves, the memory warning
// and the shutdown sequence that stops them.

#include <spdlog/spdlog.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "api/diagnostics/bundle.h"
#include "api/storage/app_paths.h"
#include "app/gui_app.h"
#include "app/shutdown.h"
#include "core/base/atomic_file.h"
#include "core/base/log_target.h"
#include "core/base/text.h"
#include "core/video/proxy/proxy_manager.h"
#include "editor_state/layout.h"
#include "render/cache/preview_cache/preview_cache.h"
#include "editor_state/preferences.h"
#include "export/coordinator/request.h"
#include "ui/i18n/lookup.h"
#include "ui/panels/export_dialog.h"
#include "ui/renderer/sdl_window.h"

namespace quorble::app {

namespace {

std::shared_ptr<spdlog::logger> shell_log() { return core::target_logger("quorble::app"); }

}  // namespace

// ---- file dialogs ------------------------------------------------------------

void GuiApp::start_native_dialog(NativeDialogRequest request) {
  DialogSpec spec = native_dialog_spec(request, state.ui_language);
  const EventLoopProxy loop = proxy;
  // Without a dialog program the editor's own picker opens in the window.
  (void)native_dialogs.start(std::move(request), std::move(spec), dialog_backend,
                             [loop](AppUserEvent event) { return loop.post(std::move(event)); });
  // The picker is modal: the editor's shortcuts and panels wait for it.
  state.file_picker_open = native_dialogs.picker() != nullptr;
  state.repaint_requested = true;
}

void GuiApp::finish_native_dialog(std::optional<std::vector<std::string>> paths, SDL_Window* window) {
  namespace r = dialog_request;
  std::optional<NativeDialogRequest> request = native_dialogs.finish();
  state.file_picker_open = false;
  state.repaint_requested = true;
  if (!request || !paths || paths->empty()) return;
  const std::filesystem::path path(paths->back());
  const auto lang = state.ui_language;
  std::visit(
      [&](auto& q) {
        using Q = std::decay_t<decltype(q)>;
        // A media file's length, when it can be read (audio needs it up
        // front).
        const auto media_duration = [&](const std::filesystem::path& media) -> std::optional<double> {
          if (auto seconds = application.composition().get_or_load_media_duration(media.string())) return *seconds;
          return std::nullopt;
        };
        if constexpr (std::is_same_v<Q, r::OpenProject>) {
          // A dirty document asks first, as any other open does.
          handle_project_file_action(editor_state::project_file::Open{path}, window);
        } else if constexpr (std::is_same_v<Q, r::SaveProject>) {
          after_save_transition = std::move(q.transition);
          handle_project_file_action(editor_state::project_file::Save{path}, window);
        } else if constexpr (std::is_same_v<Q, r::ImportMedia>) {
          for (const std::string& chosen : *paths) {
            const std::filesystem::path media(chosen);
            state.intents.emplace_back(editor_state::editor_intent::ProjectMutation{
                api::session::mutation::ImportAsset{media, media_duration(media),
                                                    state.project_panel.current_directory},
                std::nullopt});
          }
        } else if constexpr (std::is_same_v<Q, r::ImportMediaIntoLayer>) {
          state.intents.emplace_back(editor_state::editor_intent::ImportAssetIntoLayer{
              path, media_duration(path), state.project_panel.current_directory, q.layer});
        } else if constexpr (std::is_same_v<Q, r::ReplaceFootage>) {
          api::session::mutation::RelinkAsset relink;
          relink.asset_id = q.asset_id;
          relink.path = path;
          relink.audio_duration = media_duration(path);
          state.intents.emplace_back(editor_state::editor_intent::ProjectMutation{std::move(relink), std::nullopt});
        } else if constexpr (std::is_same_v<Q, r::ExportOutputDirectory>) {
          ui::panels::export_dialog::apply_output_dir_answer(state.export_state, path);
        } else if constexpr (std::is_same_v<Q, r::ExportFrame>) {
          state.pending_frame_export = force_extension(path, "png");
        } else if constexpr (std::is_same_v<Q, r::SaveLayout>) {
          ui::renderer::SdlWindowHandle handle(window);
          if (auto saved = editor_state::save_layout(state, handle, path); saved) {
            state.push_toast(editor_state::ToastSeverity::Success,
                             ui::i18n::tf(lang, "toast.layout_saved", {{"path", path.string()}}), 5.0f);
          } else {
            shell_log()->warn("Failed to save layout: {}", saved.error().display_text());
            state.push_toast(editor_state::ToastSeverity::Error, ui::i18n::tf(lang, "toast.layout_save_failed", {}),
                             7.0f);
          }
        } else if constexpr (std::is_same_v<Q, r::LoadLayout>) {
          if (auto loaded = editor_state::load_layout(state, path); loaded) {
            ui::renderer::SdlWindowHandle handle(window);
            editor_state::apply_window_geometry(handle, *loaded);
          } else {
            shell_log()->warn("Failed to load layout: {}", loaded.error().display_text());
            state.push_toast(editor_state::ToastSeverity::Error, ui::i18n::tf(lang, "toast.layout_load_failed", {}),
                             7.0f);
          }
        } else if constexpr (std::is_same_v<Q, r::OpenScript>) {
          std::ifstream in(path, std::ios::binary);
          std::ostringstream text;
          if (in) text << in.rdbuf();
          if (!in || in.bad()) {
            script_file.status = ui::i18n::tf(lang, "script.load_failed", {}) + ": " + std::strerror(errno);
            return;
          }
          state.script_panel.text = text.str();
          script_file.path = path;
          script_file.modified = false;
          script_file.status = ui::i18n::tf(lang, "script.loaded", {});
        } else if constexpr (std::is_same_v<Q, r::SaveScript>) {
          auto written = core::atomic_write_file(path, state.script_panel.text);
          if (!written) {
            script_file.status = ui::i18n::tf(lang, "script.save_failed", {}) + ": " + written.error().io.text();
            return;
          }
          script_file.path = path;
          script_file.modified = false;
          script_file.status = ui::i18n::tf(lang, "script.saved", {});
        } else if constexpr (std::is_same_v<Q, r::ShareProject>) {
          package_save.saving = true;
          package_save.status.reset();
          handle_project_package_save(path, std::move(q.embedded_assets));
        } else if constexpr (std::is_same_v<Q, r::DiagnosticsDestination>) {
          export_prepared_diagnostics(state, diagnostics_export, path);
        } else if constexpr (std::is_same_v<Q, r::ExportOutputFile>) {
          ui::panels::export_dialog::apply_output_file_answer(state.export_state, path, q.extension);
        }
      },
      *request);
}

// ---- automatic backup --------------------------------------------------------

void GuiApp::report_auto_backup_failure(const std::string& error) {
  state.push_toast(editor_state::ToastSeverity::Error, toast_text("project.backup_failed"), 5.0f);
  shell_log()->error("Automatic project backup failed: {}", error);
}

void GuiApp::maybe_auto_backup() {
  auto& persistence = application.session.persistence;
  BackupGateInputs in;
  in.job_running = backup_job.has_value();
  in.now = Clock::now();
  in.dirty = persistence.dirty();
  in.script_running = script_run_active;
  if (state.gesture.active) in.gesture = state.gesture.active->phase;
  if (check_backup_gate(in, last_backup_check_at) != BackupGate::Proceed) return;
  if (auto observed = application.session.observe_content_revision(); !observed) {
    report_auto_backup_failure(observed.error().text());
    return;
  }
  persistence.edit_signature = application.runtime_edit_activity_signature();
  if (!persistence.dirty() || persistence.content_revision == resume_synced_revision) return;
  if (auto synced = application.sync_project_resume_state(); !synced) {
    report_auto_backup_failure(synced.error().text());
    return;
  }
  AutoBackupJobInput input{backups_dir,
                           application.session.project.detached_clone(),
                           persistence.document_id,
                           persistence.source_path ? std::optional<std::filesystem::path>(*persistence.source_path)
                                                   : std::nullopt,
                           persistence.content_revision,
                           unix_millis(std::chrono::system_clock::now()),
                           export_::coordinator::next_job_id()};
  const EventLoopProxy loop = proxy;
  auto job = start_auto_backup_job(std::move(input), [loop] { (void)loop.post(user_event::AutoBackupFinished{}); });
  if (!job) {
    report_auto_backup_failure(job.error());
    return;
  }
  backup_completions.emplace(std::move(job->completions));
  backup_job.emplace(std::move(job->thread));
}

void GuiApp::handle_auto_backup_finished() {
  last_worker_wake_at = Clock::now();
  if (!backup_completions) return;
  auto [status, completion] = backup_completions->try_receive();
  if (status == ReceiveStatus::Empty) return;
  backup_completions.reset();
  if (backup_job) {
    if (backup_job->joinable()) backup_job->join();
    backup_job.reset();
  }
  if (status == ReceiveStatus::Disconnected) {
    report_auto_backup_failure("automatic backup worker disconnected");
    return;
  }
  if (!completion->result) {
    report_auto_backup_failure(completion->result.error().display_text());
    return;
  }
  if (completion->document_id == application.session.persistence.document_id) {
    resume_synced_revision = completion->content_revision;
    shell_log()->info("Automatic project backup job {} saved", completion->job_id);
  } else {
    shell_log()->info("Ignored stale automatic backup completion for job {}", completion->job_id);
  }
}

// ---- package saves -----------------------------------------------------------

void GuiApp::handle_project_package_save(std::filesystem::path destination, std::set<std::uint64_t> embedded_assets) {
  const auto fail = [&](const std::string& why) {
    package_save.saving = false;
    package_save.receiver.reset();
    package_save.status = ui::i18n::tf(state.ui_language, "share_project.failed", {{"error", why}});
    state.repaint_requested = true;
  };
  if (!application.session.active_composition) {
    fail("no active composition");
    return;
  }
  if (auto synced = application.sync_project_resume_state(); !synced) {
    fail(synced.error().text());
    return;
  }
  core::Project copy = application.session.project.detached_clone();
  auto [sender, receiver] = one_shot_channel<PackageSaveResult>();
  package_save.receiver.emplace(std::move(receiver));
  package_save.saving = true;
  package_save.status.reset();
  state.repaint_requested = true;
  auto started = start_package_save(package_save_order, std::move(copy), std::move(destination),
                                    std::move(embedded_assets), std::move(sender));
  // The editor keeps running with its unsaved work: the share panel shows
  // why nothing was written.
  if (!started) fail(started.error());
}

void GuiApp::poll_package_save() {
  if (!package_save.receiver) return;
  auto [status, result] = package_save.receiver->try_receive();
  // Nothing yet: the UI pass keeps the next repaint within 100 ms while a
  // receiver is held.
  if (status == ReceiveStatus::Empty) return;
  package_save.receiver.reset();
  package_save.saving = false;
  if (status == ReceiveStatus::Ready && *result) {
    package_save.status.reset();
    state.show_share_dialog = false;
    state.push_toast(editor_state::ToastSeverity::Success,
                     toast_text("share_project.saved") + ": " + (*result)->string(), 5.0f);
    return;
  }
  const std::string why = status == ReceiveStatus::Ready ? result->error() : std::string("worker disconnected");
  package_save.status = ui::i18n::tf(state.ui_language, "share_project.failed", {{"error", why}});
}

// ---- memory warning and shutdown ---------------------------------------------

bool GuiApp::poll_memory_pressure(Instant now) { return memory_poller && memory_poller->poll(now); }

void GuiApp::handle_memory_warning() {
  state.repaint_requested = true;
  auto* cache = renderer ? renderer->render_cache.preview_cache_if_made() : nullptr;
  std::size_t evicted = 0;
  if (cache) {
    const auto& composition = application.composition();
    const double rate = std::max(static_cast<double>(composition.config.frame_rate), 1.0);
    const double frame = std::round(state.current_time * rate);
    const auto keep = frame <= 0.0 ? 0u : static_cast<std::uint32_t>(std::min(frame, 4294967295.0));
    evicted = cache->apply_memory_pressure(2, keep);
  }
  memory_pressure_release_at = Clock::now() + std::chrono::seconds(5);
  // Cancel the validation pass in flight as input does, so the cache is not
  // refilled right away.
  interrupt_cache_workers();
  shell_log()->warn("Memory warning evicted {} preview cache entries; background cache writes are paused", evicted);
}

void GuiApp::persist_state_before_exit(SDL_Window* window) {
  const auto log = shell_log();
  // A dialog program's window must not outlive the editor: its waiter then
  // posts into a closed loop and ends.
  if (const std::size_t asked = terminate_dialog_children(); asked > 0) {
    log->info("Closed {} open file dialog(s) at exit", asked);
  }
  // 1. The automatic backup gets one wait; a job still writing is left to
  // finish on its own (it owns its project copy and the log outlives it).
  (void)finish_backup_for_exit(backup_job, backup_completions, application.session.persistence.document_id,
                               resume_synced_revision, shutdown_wait);
  // 2. The background prerender worker.
  if (prerender) {
    if (auto stopped = prerender->shutdown(shutdown_wait); !stopped) {
      std::visit(
          [&log](const auto& error) {
            if constexpr (std::is_same_v<std::decay_t<decltype(error)>, std::string>) {
              log->warn("{}", error);
            } else {
              log->warn("Background prerender worker failed: {}", error.display_text());
            }
          },
          stopped.error());
    }
  }
  // 3. Proxy generation.
  if (!core::shutdown_proxy_worker(shutdown_wait)) {
    log->warn("Proxy worker did not stop before the shutdown deadline");
  }
  // 4-5. Decoders close, preview frames on the GPU go down a tier, and the
  // cache workers get their wait.
  if (renderer) {
    renderer->media.shutdown_video_decoders();
    renderer->demote_all_preview_runtime_frames_to_disk();
    if (auto* cache = renderer->render_cache.preview_cache_if_made()) {
      const auto stopped = cache->shutdown_workers(shutdown_wait);
      if (stopped.abandoned > 0) {
        log->warn("Abandoned {} preview-cache workers during application shutdown", stopped.abandoned);
      }
    }
  }
  // 6. Window layout.
  if (window != nullptr) {
    ui::renderer::SdlWindowHandle handle(window);
    editor_state::save_last_layout(state, handle);
  }
  // 7. Only the UI language is this process's to write: everything else in
  // the file may have been changed by another editor meanwhile.
  save_ui_language_for_exit(state.ui_language);
}

}  // namespace quorble::app
