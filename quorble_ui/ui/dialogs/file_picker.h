#pragma once

// The editor's own file dialog, drawn with the widget kit in a modal
// window: used when the desktop offers no dialog program. It lists one
// folder at a time (folders first, then the files the chosen filter
// admits), navigates up, home and into folders, takes a typed name or
// path, and asks before a save replaces an existing file.
//
// The state is a plain value the caller keeps between frames; `draw`
// returns the answer on the frame the dialog ends. The folder is read
// only when it is entered or refreshed, never every frame.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "editor_state/ui_settings.h"

namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::dialogs::file_picker {

enum class Mode : std::uint8_t { OpenFile = 0, OpenFiles = 1, SaveFile = 2, ChooseFolder = 3 };

struct Filter {
  // Already translated.
  std::string label;
  // Without the dot; "*" admits every file.
  std::vector<std::string> extensions;
};

struct Request {
  Mode mode = Mode::OpenFile;
  // Already translated; empty: a title by the mode.
  std::string title;
  std::vector<Filter> filters;
  std::optional<std::string> suggested_name;
  std::optional<std::filesystem::path> start_folder;
};

struct Entry {
  std::string name;
  bool folder = false;
  std::uintmax_t size = 0;
};

// True when `name` ends in one of the filter's extensions, compared
// ignoring ASCII case; every name when the filter has "*" or nothing.
bool filter_admits(const Filter& filter, std::string_view name);

// The folder's entries: folders first, then files `filter` admits (all
// files without a filter), each group by name ignoring ASCII case; names
// starting with '.' only when `show_hidden`. Folders only when
// `folders_only`. An unreadable folder gives its error text.
struct Listing {
  std::vector<Entry> entries;
  std::optional<std::string> error;
};
Listing list_folder(const std::filesystem::path& folder, const Filter* filter, bool show_hidden, bool folders_only);

// The answer: none when cancelled, else the chosen paths (absolute).
struct Answer {
  std::optional<std::vector<std::string>> paths;
};

struct State {
  Request request;
  std::filesystem::path folder;
  Listing listing;
  std::size_t filter_index = 0;
  // Names in `folder` selected in the list.
  std::set<std::string> selected;
  // The name field (a name in the folder, or a path).
  std::string name;
  bool show_hidden = false;
  // A save that waits for the user to confirm replacing this file.
  std::optional<std::filesystem::path> confirm_replace;
  // Why the last activation did nothing (already translated).
  std::string message;
  bool focus_name = true;
  bool open = true;
  // Where the last frame drew the rows (in listing order; rows scrolled out
  // of view too), the Up button and the primary button, in window points:
  // what tests click.
  struct Drawn {
    std::vector<std::array<float, 4>> rows;
    std::array<float, 4> up{};
    std::array<float, 4> primary{};
  } drawn;
};

// The dialog's first state: the request's start folder when it is a
// folder, else the home folder, else the working folder; the name field
// holds the suggested name.
State open(Request request);

// Enters `folder` (made absolute and normal) and reads it; the selection
// and message are cleared.
void enter_folder(State& state, std::filesystem::path folder);
void refresh(State& state);

// What the primary button does with the current selection and name
// field: enters a folder, finishes with the chosen paths, asks to confirm
// a replacement, or leaves a message. `confirmed` answers a pending
// replacement question.
std::optional<Answer> activate(State& state, editor_state::UiLanguage language, bool confirmed = false);

// One frame of the dialog while `state.open`; the answer on the frame it
// ends (chosen or cancelled).
std::optional<Answer> draw(toolkit::Context& ui, editor_state::UiLanguage language, State& state);

}  // namespace quorble::ui::dialogs::file_picker
