#pragma once

// The per-frame event step before the UI is built: files dropped on the
// window open a project or are imported, and the viewport's click selection
// runs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::render {
class Renderer;
}

namespace quorble::ui::system::event_handler {

// A project file by its name: a plain file name with a stem, whose
// extension is "json" or "quorble" in any ASCII case.
bool is_project_file(const std::filesystem::path& path);
// The first project file among dropped paths, if any.
std::optional<std::filesystem::path> find_project_file(const std::vector<std::filesystem::path>& dropped);

void handle_frame_events(core::Composition& composition, editor_state::EditorState& state,
                         command::CommandHistory& history, std::uint32_t composition_width,
                         std::uint32_t composition_height, render::Renderer* renderer);

}  // namespace quorble::ui::system::event_handler
