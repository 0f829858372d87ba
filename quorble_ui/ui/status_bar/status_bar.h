#pragma once

// The strip along the bottom of the editor window: ready, playing, how many
// layers the next action targets, export, pick whip, eyedropper and path
// edit hints, an optional hint, and the progress of media cache
// generation. It shows the situation of this frame and takes no input.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor_state/ui_settings.h"
#include "ui/theme/color.h"

namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui {

struct StatusColors {
  theme::Color32 success;
  theme::Color32 info;
  theme::Color32 warning;
  theme::Color32 whip;
  theme::Color32 color_pick;
  theme::Color32 path_edit;
};

struct CacheProgress {
  std::string file;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};

struct StatusItem {
  std::string text;
  // None: the default text colour.
  std::optional<theme::Color32> color;
  bool operator==(const StatusItem&) const = default;
};

struct StatusBarContent {
  std::vector<StatusItem> items;
  // Shown at the right end while generation runs.
  std::optional<float> cache_fraction;
  std::string cache_text;
  std::string cache_hourglass;
};

// The layers the next action targets: the selected set, plus the primary
// layer when it lies outside it.
std::uint64_t selected_layer_count(const editor_state::EditorState& state);

// `hint` is the colour of the status hint (the toolkit style's warning text).
StatusBarContent status_bar_content(editor_state::UiLanguage language, const editor_state::EditorState& state,
                                    const StatusColors& colors, theme::Color32 hint, std::uint64_t target_count,
                                    const std::optional<CacheProgress>& cache);

// Draws the bar into the current panel; reads the cache generation status.
void draw_status_bar(toolkit::Context& ui, editor_state::UiLanguage language, const editor_state::EditorState& state,
                     const StatusColors& colors, std::uint64_t target_count);
// The same with the cache status given.
void draw_status_bar_with(toolkit::Context& ui, editor_state::UiLanguage language,
                          const editor_state::EditorState& state, const StatusColors& colors,
                          std::uint64_t target_count, const std::optional<CacheProgress>& cache);

}  // namespace quorble::ui
