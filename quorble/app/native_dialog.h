#pragma once

// File choices of the editor: open, save, import, export targets and
// folders. A request names the dialog; its spec (operation, title,
// filters, suggested name, start folder) is derived from it; a backend
// shows the dialog and blocks until the user answers, on a worker thread
// of its own, so the frame loop never waits for the user.
//
// Backends, in the order they are looked for: zenity, kdialog (each a
// child process started with an argument vector, never through a shell);
// with neither, the editor's own picker drawn with the widget kit
// (NativeDialogHost runs it on the main thread).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/types/entity.h"
#include "editor_state/panel_records.h"
#include "editor_state/ui_settings.h"

namespace quorble::app {

namespace dialog_request {
struct OpenProject {};
struct SaveProject {
  std::string title;
  // Runs after the save succeeds; dropped when the dialog is cancelled.
  std::optional<editor_state::PendingProjectTransition> transition;
};
struct ImportMedia {};
struct ImportMediaIntoLayer {
  // 0 video, 1 images, 2 audio, anything else: no type.
  std::uint8_t media_type = 255;
  core::EntityId layer;
};
struct ReplaceFootage {
  std::uint64_t asset_id = 0;
};
struct ExportFrame {
  std::uint32_t composition_id = 0;
  double time = 0.0;
  std::string suggested_name;
};
struct SaveLayout {};
struct LoadLayout {};
struct OpenScript {};
struct SaveScript {};
struct ShareProject {
  std::set<std::uint64_t> embedded_assets;
  std::string suggested_name;
};
struct DiagnosticsDestination {};
struct ExportOutputFile {
  std::optional<std::filesystem::path> start_folder;
  std::string extension;
  std::string suggested_name;
};
struct ExportOutputDirectory {
  std::optional<std::filesystem::path> start_folder;
};
}  // namespace dialog_request

using NativeDialogRequest =
    std::variant<dialog_request::OpenProject, dialog_request::SaveProject, dialog_request::ImportMedia,
                 dialog_request::ImportMediaIntoLayer, dialog_request::ReplaceFootage, dialog_request::ExportFrame,
                 dialog_request::SaveLayout, dialog_request::LoadLayout, dialog_request::OpenScript,
                 dialog_request::SaveScript, dialog_request::ShareProject, dialog_request::DiagnosticsDestination,
                 dialog_request::ExportOutputFile, dialog_request::ExportOutputDirectory>;

// "OpenProject", "SaveProject", ...
std::string_view native_dialog_kind_name(const NativeDialogRequest& request);

enum class DialogOperation : std::uint8_t { PickFile = 0, PickFiles = 1, SaveFile = 2, PickFolder = 3 };

struct DialogFilter {
  std::string label;
  std::vector<std::string> extensions;
  bool operator==(const DialogFilter&) const = default;
};

struct DialogSpec {
  DialogOperation operation = DialogOperation::PickFile;
  // Translated; empty: the backend's own title.
  std::string title;
  std::vector<DialogFilter> filters;
  std::optional<std::string> suggested_name;
  std::optional<std::filesystem::path> start_folder;
};

// The dialog a request opens, its texts in `language`.
DialogSpec native_dialog_spec(const NativeDialogRequest& request, editor_state::UiLanguage language);

// The chosen path with `extension` forced: kept when its last component is
// an ordinary name (not "..") with a '.' after its first character and
// the text after the last '.' equals `extension` ignoring ASCII case;
// otherwise the extension is replaced, or appended when there is none.
std::filesystem::path force_extension(const std::filesystem::path& path, std::string_view extension);

// The file name up to its last '.', or the whole name when that '.' is its
// first character.
std::string file_stem_text(const std::filesystem::path& path);

// Shows a dialog and blocks until it is answered. Nothing: cancelled; an
// error text: the dialog could not be shown.
struct DialogOutcome {
  std::optional<std::vector<std::string>> paths;
  std::optional<std::string> error;
};

class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  virtual std::string_view name() const = 0;
  // Runs on the dialog's worker thread.
  virtual DialogOutcome run(const DialogSpec& spec) = 0;
};

// zenity or kdialog when one is on PATH, else none.
std::shared_ptr<DialogBackend> find_system_dialog_backend();
std::shared_ptr<DialogBackend> zenity_backend(std::filesystem::path program);
std::shared_ptr<DialogBackend> kdialog_backend(std::filesystem::path program);

// The argument vectors the two programs are started with (argv[0] first).
std::vector<std::string> zenity_arguments(const DialogSpec& spec);
std::vector<std::string> kdialog_arguments(const DialogSpec& spec);
// A child's standard output as the chosen paths: one per line, empty lines
// dropped; nothing when no path is left.
std::optional<std::vector<std::string>> parse_dialog_output(std::string_view output);

// Runs `argv` as a child (no shell), its standard output captured; the exit
// status with the output, or an error text when it could not be started.
struct ChildResult {
  int exit_status = -1;
  std::string output;
};
std::variant<ChildResult, std::string> run_child(const std::vector<std::string>& argv);
// Asks every dialog program `run_child` is waiting for to end (SIGTERM):
// a dialog window must not outlive the editor. How many were asked.
std::size_t terminate_dialog_children();

}  // namespace quorble::app
