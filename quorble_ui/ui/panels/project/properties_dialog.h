#pragma once

// The read-only dialog listing what the editor knows about one media
// asset: type, availability, dimensions, duration, file size, path and,
// for video, frame rate and codec. It reads the asset again every frame,
// so it follows renames and availability changes while open.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/project/asset_registry.h"
#include "editor_state/ui_settings.h"

namespace quorble::core {
class Composition;
}
namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::panels::project {

// The dialog's rows, label and value, in display order; `status_key` is
// the availability's text key.
std::vector<std::pair<std::string, std::string>> asset_property_rows(editor_state::UiLanguage language,
                                                                     const core::ProjectAsset& asset,
                                                                     std::string_view status_key);

// The asset the dialog shows; clears `properties_target` when no asset has
// that id (a composition entry, or an asset removed meanwhile), since a set
// target counts as an open modal.
std::optional<core::ProjectAsset> properties_dialog_asset(editor_state::EditorState& state,
                                                          const core::Composition& composition);

void draw_properties_dialog(toolkit::Context& ui, editor_state::EditorState& state,
                            const core::Composition& composition);

}  // namespace quorble::ui::panels::project
