// Lua script runs inside the editor: start, one resumption per frame, the
// control requests a script queues, and the three ends (applied, dry run,
// failed). A run edits the real project between snapshots; only an applied
// run keeps its edits, as one undo step per composition.

#include <cmath>
#include <utility>

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "api/automation/policy.h"
#include "api/session/project_revision.h"
#include "app/app_log.h"
#include "app/error_text.h"
#include "app/gui_app.h"
#include "core/base/json_write.h"
#include "export/coordinator/coordinator.h"
#include "export/job.h"
#include "export/project.h"
#include "ui/exports/export_workers.h"

namespace quorble::app {

namespace auto_ = api::automation;

namespace {

double script_run_clamp_time(double time, double duration) { return api::session::clamp_time(time, duration); }

auto_::AutomationError script_execution_error(std::string message) {
  return auto_::AutomationError(auto_::AutomationErrorCode::Execution, std::move(message));
}

std::string script_failure_line(const auto_::AutomationError& error, bool started) {
  nlohmann::json answer = nlohmann::json::object();
  answer["ok"] = false;
  answer["api_version"] = 1;
  answer["document_schema_version"] = 7;
  answer["error"] = auto_::automation_error_to_json(error);
  if (started) answer["script_succeeded"] = false;
  return core::json_to_text(answer);
}

}  // namespace

tl::expected<void, auto_::AutomationError> GuiApp::start_lua_script(auto_::LuaAutomationRequest request,
                                                                     std::optional<IpcLuaRun> ipc) {
  if (script_run) return tl::unexpected(script_execution_error("a script is already running"));
  if (auto valid = auto_::validate_lua(request, auto_::all_automation_capabilities()); !valid) {
    return tl::unexpected(valid.error());
  }
  // A detached copy: the asset registry is copied too, so assets the script
  // imports, renames or removes do not reach the snapshot.
  core::Project snapshot = application.session.project.detached_clone();
  auto session = api::lua::ScriptSession::new_with_instruction_limit(request.source, api::session::Application::create(),
                                                                     request.max_instructions);
  if (!session) return tl::unexpected(auto_::AutomationError(auto_::AutomationErrorCode::Parse, session.error()));
  LuaScriptRollbackState rollback{std::move(snapshot),
                                  application.playback,
                                  state.selection,
                                  application.capabilities,
                                  {},
                                  std::move(ipc),
                                  application.session.active_composition,
                                  {}};
  application.capabilities = request.capabilities;
  rollback.saved_histories = application.take_histories();
  // The project-level steps are parked the same way, so a failed run's
  // asset or folder changes do not stay undoable or redoable.
  {
    auto& history = application.session.project_history;
    rollback.project_history_snapshot = std::move(history);
    history = api::session::ProjectCommandHistory{};
    history.limit = rollback.project_history_snapshot.limit;
    history.revision = rollback.project_history_snapshot.revision;
  }
  script_run.emplace(GuiScriptRun{std::move(*session), std::move(request), std::move(rollback), Clock::now(), {}});
  script_run_active = true;
  script_output = toast_text("script.status.running");
  state.repaint_requested = true;
  return {};
}

tl::expected<void, std::string> GuiApp::start_lua_script_with_options(auto_::LuaAutomationRequest request,
                                                                      std::optional<IpcLuaRun> ipc) {
  auto started = start_lua_script(std::move(request), std::move(ipc));
  if (!started) return tl::unexpected(started.error().diagnostic);
  return {};
}

void GuiApp::tick_lua_script() {
  if (!script_run) return;
  GuiScriptRun run = std::move(*script_run);
  script_run.reset();
  script_run_active = false;
  const Instant now = Clock::now();
  if (run.rollback.ipc) {
    const auto elapsed = std::max(now - run.started_at, Clock::duration::zero());
    if (elapsed >= run.rollback.ipc->timeout) {
      auto_::AutomationError error(auto_::AutomationErrorCode::Timeout, "Lua execution timed out");
      rollback_lua_script(std::move(run), error);
      return;
    }
  }
  if (run.resume_at && now < *run.resume_at) {
    script_run = std::move(run);
    script_run_active = true;
    return;
  }

  // The script sees the real project while it runs; nothing else on the
  // main thread touches the application meanwhile.
  std::swap(application, run.script_session.application()->get());
  auto status = run.script_session.resume();
  std::swap(application, run.script_session.application()->get());
  if (!status) {
    rollback_lua_script(std::move(run), script_execution_error(status.error()));
    return;
  }

  std::vector<api::session::ControlRequest> requests = std::move(application.control_requests);
  application.control_requests.clear();
  if (auto allowed = auto_::validate_control_requests(requests, run.request.capabilities,
                                                      auto_::all_automation_capabilities());
      !allowed) {
    rollback_lua_script(std::move(run), allowed.error());
    return;
  }
  if (!run.request.dry_run && !requests.empty()) {
    apply_lua_control_requests(std::move(requests));
    publish_playback_state();
  }

  if (const auto* waiting = std::get_if<api::lua::ScriptWaiting>(&*status)) {
    // A wait the clock cannot hold fails the run instead of stopping the
    // editor.
    const double seconds = waiting->seconds;
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds > api::lua::kMaxWaitSeconds) {
      rollback_lua_script(std::move(run), script_execution_error(fmt::format("invalid script wait {}", seconds)));
      return;
    }
    run.resume_at = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    script_run = std::move(run);
    script_run_active = true;
    return;
  }

  // Finished.
  auto request = std::move(run.request);
  LuaScriptRollbackState rollback = std::move(run.rollback);
  {
    auto ended = std::move(run.script_session).into_context();
    if (!ended) {
      rollback_lua_script_state(std::move(rollback), script_execution_error(ended.error()));
      return;
    }
  }
  auto before = api::session::project_revision(rollback.project_snapshot);
  if (!before) {
    rollback_lua_script_state(std::move(rollback), script_execution_error(before.error().text()));
    return;
  }
  auto report = auto_::execution_report(*before, application, request.dry_run);
  if (!report) {
    rollback_lua_script_state(std::move(rollback), report.error());
    return;
  }

  if (request.dry_run) {
    std::optional<IpcLuaRun> ipc = std::move(rollback.ipc);
    rollback.ipc.reset();
    auto_::AutomationError none;
    rollback_lua_script_state(std::move(rollback), none);
    script_output = toast_text(report->changed ? "script.status.dry_run_changes" : "script.status.dry_run_no_changes");
    if (ipc) {
      nlohmann::json answer = nlohmann::json::object();
      answer["ok"] = true;
      answer["script_succeeded"] = true;
      answer["source"] = "running_quorble";
      answer["save"] = false;
      answer["output"] = nullptr;
      answer["report"] = auto_::execution_report_to_json(*report);
      (void)ipc->reply.send(core::json_to_text(answer));
    }
    return;
  }

  std::optional<std::string> answer;
  if (rollback.ipc) {
    auto finished = finish_ipc_lua_script(*rollback.ipc, *report);
    if (!finished) {
      auto_::AutomationError error(auto_::AutomationErrorCode::Io,
                                   "Lua completed, but saving failed: " + finished.error());
      rollback_lua_script_state(std::move(rollback), error);
      return;
    }
    answer = std::move(*finished);
  }
  application.capabilities = rollback.previous_capabilities;
  application.squash_detached_histories(kLuaScriptStepLabel);
  application.prepend_histories(std::move(rollback.saved_histories));
  {
    // The older project-level steps go back in front of the script's.
    auto& history = application.session.project_history;
    auto older = std::move(rollback.project_history_snapshot);
    if (history.undo.empty()) {
      const std::uint64_t revision = std::max(history.revision, older.revision);
      history = std::move(older);
      history.revision = revision;
    } else {
      for (auto it = older.undo.rbegin(); it != older.undo.rend(); ++it) history.undo.push_front(std::move(*it));
      while (history.undo.size() > history.limit) history.undo.pop_front();
    }
  }
  refresh_project_dirty_state();
  sync_project_composition_catalog();
  script_output = toast_text("script.status.success");
  state.repaint_requested = true;
  if (rollback.ipc && answer) (void)rollback.ipc->reply.send(std::move(*answer));
}

void GuiApp::rollback_lua_script(GuiScriptRun run, const auto_::AutomationError& error) {
  LuaScriptRollbackState rollback = std::move(run.rollback);
  {
    // The session goes first: it holds the placeholder application and the
    // script's handles.
    GuiScriptRun dropped = std::move(run);
  }
  rollback_lua_script_state(std::move(rollback), error);
}

void GuiApp::rollback_lua_script_state(LuaScriptRollbackState saved, const auto_::AutomationError& error) {
  const bool failure = saved.ipc.has_value() || error.diagnostic.size() > 0;
  application.session.project = std::move(saved.project_snapshot);
  if (saved.active_composition_snapshot &&
      application.session.active_composition != saved.active_composition_snapshot) {
    (void)application.select_composition(*saved.active_composition_snapshot);
  }
  application.playback = std::move(saved.playback_snapshot);
  state.selection = std::move(saved.selection_snapshot);
  application.capabilities = std::move(saved.previous_capabilities);
  application.replace_histories(std::move(saved.saved_histories));
  application.session.project_history = std::move(saved.project_history_snapshot);
  // The restored compositions may carry versions the edited ones had.
  for (auto& [id, composition] : application.session.project.compositions) {
    composition.version_tracker.increment_global_version();
  }
  refresh_project_dirty_state();
  sync_project_composition_catalog();
  state.cache_clear_requested = true;
  state.repaint_requested = true;
  if (!failure) return;
  script_output = fmt::format("{}: {}", toast_text("script.status.error"), error.display_text());
  if (saved.ipc) (void)saved.ipc->reply.send(script_failure_line(error, true));
}

void GuiApp::apply_lua_control_requests(std::vector<api::session::ControlRequest> requests) {
  namespace control = api::session::control;
  for (auto& request : requests) {
    std::visit(
        [&](auto& r) {
          using R = std::decay_t<decltype(r)>;
          const double duration = application.composition().config.duration;
          if constexpr (std::is_same_v<R, control::SetPlaying>) {
            application.playback.apply_intent(api::session::intent::SetPlaying{r.playing}, duration);
          } else if constexpr (std::is_same_v<R, control::CaptureFrame>) {
            pending_screenshots.emplace_back(script_run_clamp_time(application.playback.time, duration),
                                             std::move(r.path));
          } else if constexpr (std::is_same_v<R, control::CaptureFrameAt>) {
            // A capture beyond the end would never come due.
            pending_screenshots.emplace_back(script_run_clamp_time(r.time, duration), std::move(r.path));
          } else if constexpr (std::is_same_v<R, control::CaptureCompositionFrame>) {
            if (application.session.active_composition != r.composition) {
              if (auto selected = application.select_composition(r.composition); !selected) {
                script_output = fmt::format("Error: {}", error_text(selected.error()));
                return;
              }
            }
            pending_screenshots.emplace_back(
                script_run_clamp_time(r.time, application.composition().config.duration), std::move(r.path));
          } else if constexpr (std::is_same_v<R, control::ExportComposition>) {
            if (state.frame.export_running) {
              script_output = "Error: an export is already running";
              return;
            }
            core::Project copy = application.session.project.detached_clone();
            auto revision = export_::project_content_revision(copy);
            if (!revision) {
              script_output = fmt::format("Error: {}", revision.error().text());
              return;
            }
            export_::ExportConfig config;
            config.output_directory = r.output_dir;
            config.name = r.filename_prefix;
            config.width = r.width;
            config.height = r.height;
            config.frames_per_second = r.fps;
            config.frame_count = r.frame_count;
            config.video = r.video;
            auto export_request = export_::coordinator::ExportRequest::make(
                *revision, r.composition, export_::ExportJobConfig::from(std::move(config)));
            auto ends = core::bounded_channel<export_::ExportProgress>(export_::coordinator::kProgressCapacity);
            auto cancel = export_request.cancel;
            const std::uint64_t job_id = export_request.job_id;
            auto shared = std::make_shared<const export_::coordinator::ExportRequest>(std::move(export_request));
            auto started = ui::exports::spawn_worker(
                "quorble-export", [shared, project = std::move(copy), sender = std::move(ends.sender)]() mutable {
                  ui::exports::run_export_worker(shared, std::move(project), std::move(sender));
                });
            if (!started) {
              script_output = fmt::format("Error: {}", started.error());
              return;
            }
            auto& settings = state.export_state;
            settings.progress = std::move(ends.receiver);
            settings.cancel = std::move(cancel);
            settings.job_id = job_id;
            settings.progress_value = 0;
            state.frame.export_running = true;
          } else if constexpr (std::is_same_v<R, control::SetTime>) {
            (void)application.seek(4, r.time);
          } else if constexpr (std::is_same_v<R, control::ClearCaches>) {
            if (renderer) renderer->clear_runtime_caches_preserve_preview_disk();
            if (application.session.active_composition) {
              if (auto* composition = application.session.project.composition_mut(*application.session.active_composition)) {
                composition->clear_render_caches();
              }
            }
          }
        },
        request);
  }
}

}  // namespace quorble::app
