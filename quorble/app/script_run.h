#pragma once

// A Lua script run inside the editor and the automation socket's waiting
// work: the run's snapshots (so a failed run or a dry run leaves no trace),
// its socket origin, and the "render_frame" requests waiting for their
// frame.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "api/automation/policy.h"
#include "api/lua/script_session.h"
#include "api/session/application.h"
#include "app/ipc_reply.h"
#include "app/pacing.h"
#include "core/project/project.h"
#include "editor_state/panel_records.h"

namespace quorble::app {

// The label of the one undo step an applied run leaves per composition.
inline constexpr std::string_view kLuaScriptStepLabel = "Lua Script";
// Socket runs: "timeout_ms" bounds and default.
inline constexpr std::int64_t kMinIpcLuaTimeoutMs = 100;
inline constexpr std::int64_t kMaxIpcLuaTimeoutMs = 120000;
inline constexpr std::int64_t kDefaultIpcLuaTimeoutMs = 30000;

// The socket origin of a script run.
struct IpcLuaRun {
  ipc::ReplySender reply;
  // Present exactly when the request asked to save after the run.
  std::optional<std::string> save_path;
  std::chrono::milliseconds timeout{kDefaultIpcLuaTimeoutMs};
};

// One "render_frame" request waiting for its frame.
struct PendingIpcScreenshot {
  ipc::ReplySender reply;
  std::string path;
  std::optional<std::uint32_t> restore_composition;
  double time = 0.0;
  double restore_time = 0.0;
  bool restore_playing = false;
};

// What a rollback needs of a run.
struct LuaScriptRollbackState {
  core::Project project_snapshot;
  api::session::PlaybackSession playback_snapshot;
  editor_state::SelectionState selection_snapshot;
  api::automation::CapabilitySet previous_capabilities;
  api::session::HistoryMap saved_histories;
  std::optional<IpcLuaRun> ipc;
  std::optional<std::uint32_t> active_composition_snapshot;
  // The project-level undo steps: a failed run's asset or folder changes
  // must not stay redoable.
  api::session::ProjectCommandHistory project_history_snapshot;
};

struct GuiScriptRun {
  api::lua::ScriptSession script_session;
  api::automation::LuaAutomationRequest request;
  LuaScriptRollbackState rollback;
  Instant started_at;
  std::optional<Instant> resume_at;
};

}  // namespace quorble::app
