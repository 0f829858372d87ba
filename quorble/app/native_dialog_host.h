#pragma once

// At most one file dialog at a time: the host holds the open request, the
// file-drop pause and starts the worker that waits for the answer and
// posts `NativeDialogFinished`.

#include <functional>
#include <memory>
#include <optional>

#include "app/native_dialog.h"
#include "app/user_event.h"
#include "ui/file_drop_pause.h"

namespace quorble::app {

using PostUserEvent = std::function<bool(AppUserEvent)>;

class NativeDialogHost {
 public:
  // Opens the dialog on a worker thread. False (nothing opened) when
  // another dialog is open or the worker cannot be started; both are
  // logged.
  bool start(NativeDialogRequest request, DialogSpec spec, std::shared_ptr<DialogBackend> backend, PostUserEvent post);
  // The open request, taken when its answer arrives; the editor returns to
  // idle and file drops resume. Nothing when no dialog was open.
  std::optional<NativeDialogRequest> finish();
  bool active() const { return active_; }

 private:
  bool active_ = false;
  std::optional<NativeDialogRequest> open_;
  std::optional<ui::FileDropPause> drop_pause_;
};

}  // namespace quorble::app
