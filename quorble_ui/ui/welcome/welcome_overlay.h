#pragma once

// The start screen: a floating card centred on the window with the start
// actions, the sample projects, the recent projects and a support note.
// It has no backdrop and opens nothing itself: it clears its flag or
// queues an open request for the application loop.

#include <filesystem>
#include <string>
#include <string_view>

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::welcome_overlay {

inline constexpr std::size_t kMaxRecentProjects = 6;
inline constexpr float kMaxCardWidth = 940.0f;
inline constexpr float kTwoColumnWidth = 700.0f;

struct CardLayout {
  float width = 1.0f;
  float max_height = 1.0f;
  bool two_columns = false;
};
// The card's size in a window content area of this size.
CardLayout card_layout(float window_width, float window_height);

// The file name without its last extension: "a.b.quorble" gives "a.b", a
// name that only starts with a dot (".hidden") stays whole; the whole path
// when it has no file name.
std::string file_stem_title(const std::filesystem::path& path);

// What the last drawn frame laid out, for tests and benchmarks.
struct FrameRecord {
  CardLayout layout;
  float card_min_x = 0.0f;
  float card_min_y = 0.0f;
  // Centre of the first sample card; negative when none was drawn.
  float first_sample_x = -1.0f;
  float first_sample_y = -1.0f;
  std::size_t recent_cards = 0;
};

// One frame of the overlay while the welcome flag is set.
void draw(toolkit::Context& ui, core::Composition& composition, command::CommandHistory& history,
          editor_state::EditorState& state, FrameRecord* record = nullptr);

// Opens the maker's support page in the web browser.
void open_support_page();

}  // namespace quorble::ui::welcome_overlay
