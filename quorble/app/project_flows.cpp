// Whole-project file operations: a new project, opening a project file
// (with the crash-recovery offer), opening a sample, saving; the
// unsaved-changes deferral, the after-save transition, the recent list
// and the window title.

#include <algorithm>
#include <chrono>

#include <spdlog/spdlog.h>

#include "api/project/project_io.h"
#include "api/project/saving.h"
#include "api/session/project_revision.h"
#include "api/storage/app_paths.h"
#include "app/error_text.h"
#include "app/gui_app.h"
#include "app/project_title.h"
#include "audio/sources.h"
#include "core/base/log_target.h"
#include "editor_state/path_components.h"
#include "editor_state/recent_projects.h"
#include "ui/actions/file_actions.h"
#include "ui/i18n/lookup.h"

namespace quorble::app {
namespace {

namespace pf = editor_state::project_file;

std::shared_ptr<spdlog::logger> flow_log() { return core::target_logger("quorble::app"); }

std::string_view save_stage_key(api::project::ProjectSaveStage stage) {
  using api::project::ProjectSaveStage;
  switch (stage) {
    case ProjectSaveStage::Validate:
      return "project.save_validate_failed";
    case ProjectSaveStage::FileSync:
    case ProjectSaveStage::DirectorySync:
      return "project.save_sync_failed";
    case ProjectSaveStage::Publish:
      return "project.save_publish_failed";
    default:
      return "project.save_write_failed";
  }
}

// "message at location (entity id)".
std::string load_error_text(const api::project::ProjectLoadError& error) {
  std::string text = error.diagnostic;
  if (error.location) text += " at " + *error.location;
  if (error.entity) text += " (entity " + *error.entity + ")";
  return text;
}

// The persistence state of a document that is clean and untitled.
void mark_clean_untitled(api::session::DocumentPersistenceState& p) {
  const bool changed = p.source_path.has_value() || p.recovered || p.saved_revision != p.content_revision;
  p.source_path.reset();
  p.saved_revision = p.content_revision;
  p.recovered = false;
  if (changed) ++p.change_counter;
}

}  // namespace

api::recovery::RecoveryRepository GuiApp::recovery_repository() const {
  static const api::project::ProjectFileFormat format;
  return api::recovery::RecoveryRepository::in(api::storage::app_paths().backups_dir, format);
}

void GuiApp::open_project_argument(const std::filesystem::path& path, SDL_Window* window) {
  const bool sample = std::any_of(state.sample_projects.begin(), state.sample_projects.end(),
                                  [&](const auto& listed) { return editor_state::same_path(listed, path); });
  if (sample) {
    execute_project_file_action(pf::OpenSample{path}, window);
  } else {
    execute_project_file_action(pf::Open{path}, window);
  }
}

void GuiApp::handle_project_file_action(editor_state::ProjectFileAction action, SDL_Window* window) {
  if (application.session.persistence.dirty() && !std::holds_alternative<pf::Save>(action)) {
    std::visit(
        [&](auto& a) {
          if constexpr (!std::is_same_v<std::decay_t<decltype(a)>, pf::Save>) state.pending_file_action = std::move(a);
        },
        action);
    state.repaint_requested = true;
    return;
  }
  execute_project_file_action(std::move(action), window);
}

void GuiApp::execute_project_file_action(editor_state::ProjectFileAction action, SDL_Window* window) {
  const auto failed_replacement = [&] {
    state.repaint_requested = true;
    sync_project_composition_catalog();
    update_project_window_title(window);
  };
  const bool is_save = std::holds_alternative<pf::Save>(action);

  if (std::holds_alternative<pf::New>(action)) {
    auto fresh = api::session::Application::create();
    fresh.session.project.set_duration_loader([](const std::string& p) { return audio::audio_file_duration(p); });
    application = std::move(fresh);
    state.playback_intents.clear();
    publish_playback_state();
    auto& session = application.session;
    if (auto observed = session.observe_content_revision(); !observed) {
      // The replacement is installed: its per-document state must go.
      finish_project_replacement();
      failed_replacement();
      return;
    }
    mark_clean_untitled(session.persistence);
    session.persistence.edit_signature = application.runtime_edit_activity_signature();
    resume_synced_revision = session.persistence.content_revision;
    sync_project_composition_catalog();
    finish_project_replacement();
  } else if (auto* open = std::get_if<pf::Open>(&action)) {
    std::optional<std::uint64_t> modified;
    if (auto inspected = api::project::inspect_project(open->path)) modified = inspected->modified_unix_ms;
    const auto repository = recovery_repository();
    bool offered = false;
    auto scanned = repository.scan_for_source(open->path);
    if (!scanned) {
      flow_log()->warn("Recovery scan failed before Project open: {}", scanned.error().display_text());
    } else {
      const bool qualifies = std::any_of(scanned->begin(), scanned->end(), [&](const auto& c) {
        return c.status.kind == api::recovery::RecoveryCandidateStatusKind::Valid &&
               (!modified || c.metadata.created_unix_millis > *modified);
      });
      if (qualifies) {
        std::optional<std::uint64_t> revision;
        auto loaded = api::project::read_project(open->path);
        if (loaded) {
          if (auto r = api::session::project_revision(*loaded)) revision = *r;
        }
        auto candidate = repository.newest_distinct_valid_for_source(open->path, modified, revision);
        if (!candidate) {
          flow_log()->warn("Recovery scan failed before Project open: {}", candidate.error().display_text());
        } else if (*candidate) {
          state.pending_recovery = editor_state::PendingRecoveryChoice{modified, std::move(**candidate), open->path};
          state.pending_recovery_source_loaded = loaded.has_value();
          state.repaint_requested = true;
          offered = true;
        }
      }
    }
    if (offered) return;
    if (!open_project_from(open->path, open->path.string(), false)) {
      failed_replacement();
      return;
    }
    finish_project_replacement();
  } else if (auto* sample = std::get_if<pf::OpenSample>(&action)) {
    const bool listed = std::any_of(state.sample_projects.begin(), state.sample_projects.end(),
                                    [&](const auto& p) { return editor_state::same_path(p, sample->path); });
    if (!listed) {
      state.push_toast(editor_state::ToastSeverity::Error, toast_text("welcome.sample_unavailable"), 6.0f);
      return;
    }
    if (!open_project_from(sample->path, std::nullopt, false)) {
      failed_replacement();
      return;
    }
    finish_project_replacement();
  } else {
    const auto& path = std::get<pf::Save>(action).path;
    auto saved = [&]() -> tl::expected<std::uint64_t, std::pair<std::string, std::string_view>> {
      if (auto resumed = application.sync_project_resume_state(); !resumed) {
        return tl::unexpected(std::pair<std::string, std::string_view>{error_text(resumed.error()),
                                                                       "project.save_write_failed"});
      }
      auto written = api::project::save_project_with_revision(application.session.project, path);
      if (!written) {
        return tl::unexpected(
            std::pair<std::string, std::string_view>{written.error().display_text(), save_stage_key(written.error().stage)});
      }
      return *written;
    }();
    if (!saved) {
      state.status_line = "Project save failed: " + saved.error().first;
      state.push_toast(editor_state::ToastSeverity::Error,
                       ui::i18n::tf(state.ui_language, "toast.project_save_failed",
                                    {{"error", toast_text(saved.error().second)}}),
                       5.0f);
      // The project stays open and unsaved: the action that was waiting
      // for this save (a new project, an open, leaving) is withdrawn, so
      // nothing can run over the work that could not be written.
      after_save_transition.reset();
      failed_replacement();
      return;
    }
    disk_status_scan_requested = true;
    auto& p = application.session.persistence;
    if (p.pending_change || p.content_revision != *saved) {
      p.content_revision = *saved;
      p.pending_change = false;
      ++p.change_counter;
    }
    p.mark_saved(path.string());
    p.edit_signature = application.runtime_edit_activity_signature();
    resume_synced_revision = p.content_revision;
    sync_project_composition_catalog();
    if (auto cleaned = recovery_repository().discard_all_for_source(path); !cleaned) {
      flow_log()->warn("Saved Project recovery cleanup failed: {}", cleaned.error().display_text());
    }
    remember_recent_project(path);
    state.push_toast(editor_state::ToastSeverity::Success, toast_text("toast.project_saved"), 2.2f);
  }

  // After success: the waiting transition runs now.
  if (auto next = std::move(after_save_transition)) {
    after_save_transition.reset();
    std::visit(
        [&](auto& t) {
          using T = std::decay_t<decltype(t)>;
          if constexpr (std::is_same_v<T, editor_state::project_transition::Exit>) {
            exit_requested = true;
          } else {
            execute_project_file_action(std::move(t), window);
          }
        },
        *next);
  }
  state.repaint_requested = true;
  if (!is_save) sync_project_composition_catalog();
  update_project_window_title(window);
}

bool GuiApp::open_project_from(const std::filesystem::path& path, std::optional<std::string> saved_path,
                               bool recovered) {
  auto project = api::project::read_project(path);
  if (!project) {
    const std::string status = "Project open failed: " + load_error_text(project.error());
    state.status_line = status;
    const std::string reason = toast_text(api::project::project_load_error_translation_key(project.error().kind));
    state.push_toast(editor_state::ToastSeverity::Error,
                     ui::i18n::tf(state.ui_language, "toast.project_open_failed", {{"error", reason}}), 6.0f);
    flow_log()->error("{}", status);
    return false;
  }
  project->set_duration_loader([](const std::string& p) { return audio::audio_file_duration(p); });
  std::optional<std::uint32_t> active = project->last_opened_composition_id;
  if (!active || !project->composition(*active)) {
    active.reset();
    for (const auto& [id, c] : project->compositions) {
      if (!active || id < *active) active = id;
    }
  }
  auto session = api::session::DocumentSession::new_clean(std::move(*project), active);
  if (!session) {
    state.status_line = "Project session failed: " + error_text(session.error());
    return false;
  }
  auto fresh = api::session::Application::create();
  fresh.session = std::move(*session);
  fresh.playback = api::session::PlaybackSession{};
  // The session starts on its active composition; playback must follow it
  // (selecting the same composition again changes nothing).
  if (auto current = fresh.active_composition()) {
    fresh.playback.switch_composition((*current)->id, (*current)->config.duration);
  }
  if (auto restored = fresh.restore_project_resume_state(); !restored) {
    state.status_line = "Project resume state failed: " + error_text(restored.error());
    return false;
  }
  application = std::move(fresh);
  state.playback_intents.clear();
  publish_playback_state();

  auto& session_ref = application.session;
  auto& p = session_ref.persistence;
  tl::expected<void, std::string> recorded;
  if (saved_path && !recovered) {
    if (p.pending_change) {
      p.pending_change = false;
      ++p.change_counter;
    }
    p.mark_saved(*saved_path);
  } else if (recovered) {
    if (auto marked = session_ref.mark_recovered(saved_path); !marked) recorded = tl::unexpected(error_text(marked.error()));
  } else if (auto observed = session_ref.observe_content_revision(); !observed) {
    recorded = tl::unexpected(error_text(observed.error()));
  } else {
    mark_clean_untitled(p);
  }
  if (!recorded) {
    state.status_line = "Project persistence state failed: " + recorded.error();
    // The new document is installed: nothing of the old one may stay.
    finish_project_replacement();
    return false;
  }
  p.edit_signature = application.runtime_edit_activity_signature();
  resume_synced_revision = p.content_revision;
  sync_project_composition_catalog();
  if (saved_path) remember_recent_project(*saved_path);
  return true;
}

void GuiApp::finish_project_replacement() {
  prerender_coordinator.reset();
  if (audio_resyncs != UINT64_MAX) ++audio_resyncs;
  if (audio_player) audio_player->reset_for_project_replacement();
  last_paused_evaluation.reset();
  last_seen_composition_version = application.composition().version_tracker.global_version();
  ui::actions::reset_project_ui_context(state);
  state.show_welcome = false;
  state.repaint_requested = true;
  state.cache_clear_requested = true;
  ++project_replacements;
  sync_project_composition_catalog();
}

void GuiApp::remember_recent_project(const std::filesystem::path& path) {
  auto recorded = editor_state::record_recent_project(path);
  if (!recorded) {
    flow_log()->warn("Failed to update recent projects: {}", recorded.error().display_text());
    return;
  }
  state.recent_projects = std::move(*recorded);
}

void GuiApp::update_project_window_title(SDL_Window* window) {
  const auto& session = application.session;
  std::optional<std::string> composition_name;
  if (session.active_composition) {
    if (const auto* c = session.project.composition(*session.active_composition)) composition_name = c->name;
  }
  std::string title = project_window_title(session.persistence.source_path, composition_name, session.persistence.dirty());
  if (title == window_title_cache) return;
  if (window) SDL_SetWindowTitle(window, title.c_str());
  window_title_cache = std::move(title);
  ++window_title_updates;
}

}  // namespace quorble::app
