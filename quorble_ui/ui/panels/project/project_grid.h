#pragma once

// The project panel's thumbnail grid: one folder level (the current
// folder's child folders and items) as fixed-size cards in rows. Item cards
// show a thumbnail or the kind glyph, the name and the kind with the
// duration; double-clicking a folder card enters the folder.

#include <cstdint>
#include <string>

#include "core/project/asset_registry.h"

namespace quorble::editor_state {
struct EditorState;
struct ProjectPanelState;
}  // namespace quorble::editor_state
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::panels::project {

class ProjectItemList;

inline constexpr float kGridCardWidth = 166.0f;
inline constexpr float kGridCardHeight = 142.0f;
inline constexpr float kGridSpacing = 10.0f;
inline constexpr float kGridThumbnailHeight = 72.0f;
inline constexpr float kGridInset = 8.0f;

// max(1, floor((max(width, 166) + 10) / 176)).
std::size_t project_grid_columns(float available_width) noexcept;

struct GridImageRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};
// A texture fitted (enlarged or reduced, aspect kept) and centred in an
// area at the origin.
GridImageRect fit_grid_thumbnail(float area_width, float area_height, std::uint32_t texture_width,
                                 std::uint32_t texture_height) noexcept;

// "Image  ·  -": the kind's English label and the duration text.
std::string project_card_subtitle(const core::ProjectAsset& item);

// A double click on a folder card: the folder becomes the current one and
// nothing stays selected.
void enter_project_folder(editor_state::ProjectPanelState& panel, std::uint64_t folder_id);

void draw_asset_thumbnail_grid(toolkit::Context& ui, editor_state::EditorState& state, const ProjectItemList& list);

}  // namespace quorble::ui::panels::project
