#include "ui/system/event_handler.h"

#include <string>

#include "editor_state/editor_state.h"
#include "ui/frame/standins/drag_owners_standin.h"
#include "ui/viewport/selection.h"

namespace quorble::ui::system::event_handler {

namespace {

bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
    }
    i += n;
  }
  return true;
}

// Invalid bytes become U+FFFD.
std::string lossy_utf8(std::string_view s) {
  if (valid_utf8(s)) return std::string(s);
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n != 0 && i + n <= s.size() && valid_utf8(s.substr(i, n))) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

}  // namespace

bool is_project_file(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return false;
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  if (!valid_utf8(extension)) return false;
  return iequals_ascii(extension, "json") || iequals_ascii(extension, "quorble");
}

std::optional<std::filesystem::path> find_project_file(const std::vector<std::filesystem::path>& dropped) {
  for (const auto& path : dropped) {
    if (is_project_file(path)) return path;
  }
  return std::nullopt;
}

void handle_frame_events(core::Composition& composition, editor_state::EditorState& state, command::CommandHistory&,
                         std::uint32_t composition_width, std::uint32_t composition_height,
                         render::Renderer* renderer) {
  std::vector<std::filesystem::path> dropped = std::move(state.pending_dropped_files);
  state.pending_dropped_files.clear();
  if (auto project = find_project_file(dropped)) {
    // A project among the drops wins: the other files would be imported into
    // the project being replaced.
    state.intents.emplace_back(editor_state::editor_intent::OpenProject{lossy_utf8(project->string()), 1});
  } else {
    for (const auto& path : dropped) standin::import_file_to_project(composition, state, path);
  }
  viewport::handle_viewport_click(composition, state, composition_width, composition_height, renderer);
  viewport::handle_viewport_drag_started(composition, state, composition_width, composition_height, renderer);
  state.viewport.drag_released = false;
  state.frame.navigation.viewport_primary_release = false;
}

}  // namespace quorble::ui::system::event_handler
