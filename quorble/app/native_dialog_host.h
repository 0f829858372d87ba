#pragma once

// At most one file dialog at a time: the host holds the open request, the
// file-drop pause and starts the worker that waits for the answer and
// posts `NativeDialogFinished`. Without a dialog program the host keeps
// the editor's own picker instead, drawn each frame by `draw_picker`,
// which posts the same event when the user answers.

#include <functional>
#include <memory>
#include <optional>

#include "app/native_dialog.h"
#include "app/user_event.h"
#include "ui/dialogs/file_picker.h"
#include "ui/file_drop_pause.h"

namespace quorble::app {

using PostUserEvent = std::function<bool(AppUserEvent)>;

class NativeDialogHost {
 public:
  // Opens the dialog on a worker thread. False (nothing opened) when
  // another dialog is open or the worker cannot be started; both are
  // logged.
  // No backend: the in-app picker opens.
  bool start(NativeDialogRequest request, DialogSpec spec, std::shared_ptr<DialogBackend> backend, PostUserEvent post);
  // One frame of the in-app picker while it is open; true on the frame its
  // answer was posted.
  bool draw_picker(ui::toolkit::Context& ui, editor_state::UiLanguage language);
  // The in-app picker while it is open (tests read where it is).
  const ui::dialogs::file_picker::State* picker() const { return picker_ ? &*picker_ : nullptr; }
  // The open request, taken when its answer arrives; the editor returns to
  // idle and file drops resume. Nothing when no dialog was open.
  std::optional<NativeDialogRequest> finish();
  bool active() const { return active_; }
  // The request of the open dialog.
  const NativeDialogRequest* open_request() const { return open_ ? &*open_ : nullptr; }

 private:
  bool active_ = false;
  std::optional<NativeDialogRequest> open_;
  std::optional<ui::FileDropPause> drop_pause_;
  std::optional<ui::dialogs::file_picker::State> picker_;
  PostUserEvent picker_post_;
};

}  // namespace quorble::app
