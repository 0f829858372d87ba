#pragma once

// The main window stops accepting dropped files while a native file dialog
// is open: a file dropped then would start an import behind the dialog.

#include <optional>

namespace quorble::ui {

class FileDropPause {
 public:
  FileDropPause(FileDropPause&& other) noexcept : active_(other.active_), previous_(other.previous_) {
    other.active_ = false;
  }
  FileDropPause& operator=(FileDropPause&&) = delete;
  FileDropPause(const FileDropPause&) = delete;
  ~FileDropPause();

 private:
  friend std::optional<FileDropPause> pause_file_drop();
  explicit FileDropPause(int previous) : active_(true), previous_(previous) {}
  bool active_ = false;
  int previous_ = 0;
};

// Disables SDL's file-drop events (pending ones are discarded) until the
// guard is dropped; nothing when SDL's video is not running.
std::optional<FileDropPause> pause_file_drop();

}  // namespace quorble::ui
