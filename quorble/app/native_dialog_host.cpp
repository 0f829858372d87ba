#include "app/native_dialog_host.h"

#include <spdlog/spdlog.h>

#include <exception>
#include <thread>

#include "app/worker_thread.h"
#include "core/base/log_target.h"

namespace quorble::app {

namespace {

ui::dialogs::file_picker::Request file_picker_request(const DialogSpec& spec) {
  namespace fp = ui::dialogs::file_picker;
  fp::Request out;
  switch (spec.operation) {
    case DialogOperation::PickFile: out.mode = fp::Mode::OpenFile; break;
    case DialogOperation::PickFiles: out.mode = fp::Mode::OpenFiles; break;
    case DialogOperation::SaveFile: out.mode = fp::Mode::SaveFile; break;
    case DialogOperation::PickFolder: out.mode = fp::Mode::ChooseFolder; break;
  }
  out.title = spec.title;
  for (const DialogFilter& f : spec.filters) out.filters.push_back({f.label, f.extensions});
  out.suggested_name = spec.suggested_name;
  out.start_folder = spec.start_folder;
  return out;
}

}  // namespace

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
  if (!backend) {
    picker_ = ui::dialogs::file_picker::open(file_picker_request(spec));
    picker_post_ = std::move(post);
    open_ = std::move(request);
    return true;
  }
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

bool NativeDialogHost::draw_picker(ui::toolkit::Context& ui, editor_state::UiLanguage language) {
  if (!picker_ || !open_) return false;
  std::optional<ui::dialogs::file_picker::Answer> answer = ui::dialogs::file_picker::draw(ui, language, *picker_);
  if (!answer) return false;
  picker_.reset();
  PostUserEvent post = std::move(picker_post_);
  picker_post_ = nullptr;
  // The answer takes the same way as a dialog program's, so the request
  // finishes in the event handler either way.
  if (post) (void)post(user_event::NativeDialogFinished{std::move(answer->paths), std::string(native_dialog_kind_name(*open_))});
  return true;
}

std::optional<NativeDialogRequest> NativeDialogHost::finish() {
  picker_.reset();
  picker_post_ = nullptr;
  active_ = false;
  drop_pause_.reset();
  std::optional<NativeDialogRequest> request = std::move(open_);
  open_.reset();
  return request;
}

}  // namespace quorble::app
