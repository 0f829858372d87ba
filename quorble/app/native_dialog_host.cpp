#include "app/native_dialog_host.h"

#include <spdlog/spdlog.h>

#include <exception>
#include <thread>

#include "app/worker_thread.h"
#include "core/base/log_target.h"

namespace quorble::app {

bool NativeDialogHost::start(NativeDialogRequest request, DialogSpec spec, std::shared_ptr<DialogBackend> backend,
                             PostUserEvent post) {
  const auto log = core::target_logger("quorble::app");
  if (active_) {
    log->warn("Ignoring native file dialog request while another dialog is active");
    return false;
  }
  active_ = true;
  drop_pause_.reset();
  if (auto pause = ui::pause_file_drop()) drop_pause_.emplace(std::move(*pause));
  std::string kind(native_dialog_kind_name(request));
  try {
    std::thread([backend = std::move(backend), spec = std::move(spec), post = std::move(post), kind]() mutable {
      enter_background_thread("quorble-dialog");
      DialogOutcome outcome = backend->run(spec);
      if (outcome.error) {
        // The dialog never showed: the request ends as a cancel, so the
        // editor leaves the dialog state.
        core::target_logger("quorble::app")->error("Native file dialog failed: {}", *outcome.error);
      }
      // A closed loop drops the event: the process is ending.
      (void)post(user_event::NativeDialogFinished{std::move(outcome.paths), std::move(kind)});
    }).detach();
  } catch (const std::exception& e) {
    log->error("Failed to start native file dialog worker: {}", e.what());
    active_ = false;
    drop_pause_.reset();
    return false;
  }
  open_ = std::move(request);
  return true;
}

std::optional<NativeDialogRequest> NativeDialogHost::finish() {
  active_ = false;
  drop_pause_.reset();
  std::optional<NativeDialogRequest> request = std::move(open_);
  open_.reset();
  return request;
}

}  // namespace quorble::app
