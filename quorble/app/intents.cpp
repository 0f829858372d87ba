// The UI records what the user asked for in the editor state; once per
// frame, after the UI is built, the shell carries it out against the
// facade: every queued intent in order, then the unsaved-changes answer,
// then the recovery answer.

#include <cstdlib>

#include <spdlog/spdlog.h>

#include "app/error_text.h"
#include "app/gui_app.h"
#include "command/actions/asset.h"
#include "core/base/log_target.h"
#include "ui/i18n/lookup.h"

namespace quorble::app {
namespace {

namespace intent = editor_state::editor_intent;
namespace pf = editor_state::project_file;

std::string command_error_text(const command::CommandError& error) {
  std::string text = error.message;
  for (auto cause = error.cause; cause; cause = cause->cause) text += ": " + cause->message;
  return text;
}

}  // namespace

void GuiApp::process_editor_intents(SDL_Window* window) {
  // Intents queued while these run wait for the next frame.
  if (!state.intents.empty()) {
    auto intents = std::move(state.intents);
    state.intents.clear();
    for (auto& queued : intents) {
      std::visit(
          [&](auto& i) {
            using T = std::decay_t<decltype(i)>;
            if constexpr (std::is_same_v<T, intent::History>) {
              handle_history_operation(i.composition_history, i.operation == editor_state::HistoryOperation::Redo);
            } else if constexpr (std::is_same_v<T, intent::OpenProject>) {
              // A sample from the welcome screen opens untitled.
              if (i.origin == 2) {
                handle_project_file_action(pf::OpenSample{i.path}, window);
              } else {
                handle_project_file_action(pf::Open{i.path}, window);
              }
            } else if constexpr (std::is_same_v<T, intent::ScriptPanel>) {
              // "run" and "dry_run" start a run of the panel's text with
              // every capability.
              if (i.action == "run" || i.action == "dry_run") {
                api::automation::LuaAutomationRequest request;
                request.source = state.script_panel.text;
                request.dry_run = i.action == "dry_run";
                request.capabilities = api::automation::all_automation_capabilities();
                if (auto started = start_lua_script_with_options(std::move(request), std::nullopt); !started) {
                  script_output = "Error: " + started.error();
                }
              }
            } else if constexpr (std::is_same_v<T, intent::ProjectFile>) {
              handle_project_file_action(std::move(i.action), window);
            } else if constexpr (std::is_same_v<T, intent::ProjectMutation>) {
              handle_project_mutation_request(std::move(i.request), std::move(i.confirmation));
            } else if constexpr (std::is_same_v<T, intent::SelectComposition>) {
              if (auto selected = application.select_composition(i.composition_id); !selected) {
                report_project_mutation_error(error_text(selected.error()));
              } else {
                finish_project_mutation(std::nullopt);
              }
            } else if constexpr (std::is_same_v<T, intent::PrecomposeLayers>) {
              if (!application.session.active_composition) {
                report_project_mutation_error("no active composition");
                return;
              }
              api::session::mutation::PrecomposeLayers request;
              request.composition_id = *application.session.active_composition;
              request.layers.assign(i.layers.begin(), i.layers.end());
              request.name = std::move(i.name);
              handle_project_mutation_request(std::move(request), std::nullopt);
            } else if constexpr (std::is_same_v<T, intent::ImportAssetIntoLayer>) {
              import_asset_into_layer(i);
            } else if constexpr (std::is_same_v<T, intent::NativeDialog>) {
              using Kind = editor_state::editor_intent::DialogRequestKind;
              switch (i.kind) {
                case Kind::ExportFrame:
                  start_native_dialog(dialog_request::ExportFrame{i.composition_id, i.time, std::move(i.suggested_name)});
                  break;
                case Kind::SaveLayout: start_native_dialog(dialog_request::SaveLayout{}); break;
                case Kind::LoadLayout: start_native_dialog(dialog_request::LoadLayout{}); break;
                case Kind::ReplaceFootage: start_native_dialog(dialog_request::ReplaceFootage{i.asset_id}); break;
                case Kind::ExportOutputFile:
                  start_native_dialog(dialog_request::ExportOutputFile{std::move(i.start_folder), std::move(i.extension),
                                                                       std::move(i.suggested_name)});
                  break;
                case Kind::ExportOutputDir:
                  start_native_dialog(dialog_request::ExportOutputDirectory{std::move(i.start_folder)});
                  break;
              }
            } else if constexpr (std::is_same_v<T, intent::CheckForUpdates>) {
              // No updater on this platform: the menu item stays disabled,
              // so nothing queues this.
            } else if constexpr (std::is_same_v<T, intent::FileDialog>) {
              switch (i.kind) {
                case intent::FileDialogKind::OpenProject: start_native_dialog(dialog_request::OpenProject{}); break;
                case intent::FileDialogKind::SaveProject:
                  start_native_dialog(dialog_request::SaveProject{std::move(i.title)});
                  break;
                case intent::FileDialogKind::ImportMedia: start_native_dialog(dialog_request::ImportMedia{}); break;
              }
            }
          },
          queued);
    }
  }

  // The unsaved-changes answer works on the pending transition.
  if (auto answer = std::exchange(state.unsaved_changes_answer, std::nullopt)) {
    if (auto transition = std::exchange(state.pending_file_action, std::nullopt)) {
      state.repaint_requested = true;
      using editor_state::UnsavedChangesAnswer;
      const auto as_action = [](editor_state::PendingProjectTransition& t) -> std::optional<editor_state::ProjectFileAction> {
        if (auto* n = std::get_if<pf::New>(&t)) return editor_state::ProjectFileAction{*n};
        if (auto* o = std::get_if<pf::Open>(&t)) return editor_state::ProjectFileAction{std::move(*o)};
        if (auto* s = std::get_if<pf::OpenSample>(&t)) return editor_state::ProjectFileAction{std::move(*s)};
        return std::nullopt;
      };
      if (*answer == UnsavedChangesAnswer::Discard) {
        if (auto action = as_action(*transition)) {
          execute_project_file_action(std::move(*action), window);
        } else {
          exit_requested = true;
        }
      } else if (*answer == UnsavedChangesAnswer::Save) {
        if (const auto& path = application.session.persistence.source_path) {
          after_save_transition = std::move(*transition);
          execute_project_file_action(pf::Save{std::filesystem::path(*path)}, window);
        } else {
          // An untitled document asks where to save; the transition runs
          // after that save.
          start_native_dialog(dialog_request::SaveProject{toast_text("dialog.save_project"), std::move(*transition)});
        }
      }
    }
  }

  // The recovery answer works on the pending recovery choice.
  if (auto answer = std::exchange(state.recovery_answer, std::nullopt)) {
    if (auto choice = std::exchange(state.pending_recovery, std::nullopt)) {
      using editor_state::RecoveryAnswer;
      std::optional<std::string> source;
      if (choice->source_path) source = choice->source_path->string();
      bool opened = false;
      bool open_source = *answer == RecoveryAnswer::OpenSource;
      if (*answer == RecoveryAnswer::RestoreSnapshot) {
        opened = open_project_from(choice->candidate.project_path, source, true);
      } else if (*answer == RecoveryAnswer::DiscardSnapshot) {
        if (auto discarded = recovery_repository().discard(choice->candidate); !discarded) {
          core::target_logger("quorble::app")->error("Recovery discard failed: {}", discarded.error().display_text());
          state.push_toast(editor_state::ToastSeverity::Error, toast_text("project.recovery_failed"), 6.0f);
        } else {
          open_source = true;
        }
      }
      if (open_source && choice->source_path) opened = open_project_from(*choice->source_path, source, false);
      if (opened) finish_project_replacement();
      update_project_window_title(window);
    }
  }
}

void GuiApp::import_asset_into_layer(const editor_state::editor_intent::ImportAssetIntoLayer& request) {
  if (!application.session.active_composition ||
      !application.session.project.composition(*application.session.active_composition)) {
    spdlog::critical("Application invariant: active composition must exist");
    std::abort();
  }
  const auto& composition = application.composition();
  const auto entities = composition.all_entities();
  if (std::find(entities.begin(), entities.end(), request.layer) == entities.end()) {
    report_project_mutation_error("target layer no longer exists");
    return;
  }
  api::session::mutation::ImportAsset import{request.path, request.audio_duration, request.folder};
  auto outcome = application.execute_project_mutation(std::move(import));
  if (!outcome) {
    report_project_app_error(outcome.error());
    return;
  }
  if (std::holds_alternative<api::session::outcome::ConfirmationRequired>(*outcome)) {
    report_project_mutation_error("asset import unexpectedly required confirmation");
    return;
  }
  const auto& summary = std::get<api::session::outcome::Applied>(*outcome).summary;
  if (!summary.selected_item || summary.selected_item->kind != core::ProjectItemKind::Asset) {
    report_project_mutation_error("asset import did not return an asset");
    return;
  }
  auto changed = application.execute(
      std::make_unique<command::SetMediaContentAssetCommand>(request.layer, summary.selected_item->id));
  if (!changed) {
    report_project_mutation_error(error_text(changed.error()));
    return;
  }
  finish_project_mutation(summary);
}

void GuiApp::handle_history_operation(bool composition_scope, bool redo) {
  if (!composition_scope) {
    const auto& history = application.session.project_history;
    if (redo ? history.redo.empty() : history.undo.empty()) return;
    auto stepped = redo ? application.redo_project_mutation() : application.undo_project_mutation();
    if (!stepped) {
      report_project_app_error(stepped.error());
      return;
    }
    finish_project_mutation(*stepped);
    return;
  }
  const auto& active = application.session.active_history;
  if (redo ? active.redo_count() == 0 : active.undo_count() == 0) return;
  const std::string_view code = redo ? "history.redo_failed" : "history.undo_failed";
  if (!application.session.active_composition) {
    report_project_app_error(
        api::diagnostics::AppError::from_error(code, code, api::diagnostics::GeneralError("no active composition")));
    return;
  }
  auto found = application.session.project.require_composition_mut(*application.session.active_composition);
  if (!found) {
    report_project_app_error(api::diagnostics::AppError::from_error(
        code, code, api::diagnostics::GeneralError(found.error().message)));
    return;
  }
  auto& history = application.session.active_history;
  auto stepped = redo ? history.redo(found->get()) : history.undo(found->get());
  if (!stepped) {
    report_project_app_error(api::diagnostics::AppError::from_error(
        code, code, api::diagnostics::GeneralError(command_error_text(stepped.error()))));
    return;
  }
  if (auto observed = application.session.observe_content_revision(); !observed) {
    report_project_app_error(api::diagnostics::AppError::from_error(code, code, observed.error()));
    return;
  }
  application.session.persistence.edit_signature = application.runtime_edit_activity_signature();
  finish_project_mutation(std::nullopt);
}

}  // namespace quorble::app
