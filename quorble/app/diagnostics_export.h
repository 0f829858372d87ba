#pragma once

// Writing the prepared diagnostics bundle into a new folder inside the one
// the user chose, and showing the outcome.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "editor_state/editor_state.h"

namespace quorble::api::diagnostics {
struct AppError;
struct PreparedDiagnosticBundle;
struct DiagnosticBundleSummary;
}  // namespace quorble::api::diagnostics

namespace quorble::app {

// The diagnostics dialog's working state: the bundle it prepared (none
// until then, and again after a successful export) and its error text.
struct DiagnosticsExportState {
  std::shared_ptr<api::diagnostics::PreparedDiagnosticBundle> prepared;
  std::optional<std::string> error;
};

// "Quorble-Diagnostics-<seconds since the epoch>" (0 before the epoch).
std::string diagnostics_folder_name(std::chrono::system_clock::time_point now);

// Exports the prepared bundle into `chosen_folder` and reports the outcome
// (notification and closed dialog, or the dialog's error text). A missing
// bundle is reported as the dialog's error, nothing is written.
void export_prepared_diagnostics(editor_state::EditorState& state, DiagnosticsExportState& dialog,
                                 const std::filesystem::path& chosen_folder,
                                 std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace quorble::app
