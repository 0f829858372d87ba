#pragma once

// The effects library tab: the addable effects grouped by category and
// filtered by a search, added to every selected layer; and the effect-stack
// presets, named copies of a layer's whole effect list that are saved,
// applied to the selected layers in one undo step and deleted. Groups are
// rebuilt from the descriptor catalogue every frame.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "api/component_descriptors/catalogue.h"
#include "command/error.h"
#include "core/types/entity.h"
#include "editor_state/presets.h"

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
namespace quorble::ui::system {
struct UiRegion;
}

namespace quorble::ui::panels::effects_library {

using EffectGroup = std::pair<api::component_descriptors::EffectCategory, std::vector<std::string_view>>;

// The selected layers and the primary one, ascending, each once.
std::vector<core::EntityId> selected_effect_targets(const editor_state::EditorState& state);
// One group per category with at least one effect that may be added to a
// new stack, in category order; names in catalogue order.
std::vector<EffectGroup> grouped_effects_with_uncategorized();
// The groups whose effects match the search text (trimmed, lower-cased);
// groups left empty are dropped.
std::vector<EffectGroup> visible_effect_groups(std::string_view search_text);
// The effect at a flattened row index over the groups, if any.
std::optional<std::string_view> effect_at_row(const std::vector<EffectGroup>& groups, std::size_t row);

// A chosen effect goes to the targets: nothing without targets; a failure
// becomes an error toast; a change asks for a repaint. The number of
// layers changed.
std::size_t choose_library_effect(core::Composition& composition, command::CommandHistory& history,
                                  editor_state::EditorState& state, std::string_view type_name);

// ---- Effect-stack presets ----------------------------------------------------------

// Keeps the selected preset name naming a preset: the first when it does
// not, none when there are no presets.
void sync_selected_effect_preset(editor_state::EditorState& state);
// Replaces the effects of the preset with exactly this name (bytes) or
// appends one, then sorts stably by lower-cased name.
void upsert_effect_preset(std::vector<editor_state::EffectStackPreset>& presets, std::string_view name,
                          std::vector<core::Effect> effects);
// The name Save uses: the trimmed input, or "Preset {n}" with n = count + 1.
std::string effect_preset_save_name(const editor_state::EditorState& state);
// The layer whose effects Save copies: the primary selected layer, else the
// first of the selected set.
std::optional<core::EntityId> effect_preset_source_layer(const editor_state::EditorState& state);

// Stores the list; the error's display text on failure.
using PresetStore = std::function<tl::expected<void, std::string>(const std::vector<editor_state::EffectStackPreset>&)>;
// The presets file of the user's settings folder.
PresetStore default_preset_store();
// Save: upserts the source layer's effects under the save name and stores
// the list (a failed store keeps the list in memory and shows an error
// toast). False, nothing changed, when the layer has no effects.
bool save_effect_preset(core::Composition& composition, editor_state::EditorState& state, PresetStore store);
// Apply: one SetEffectsCommand per target, as one undo step named
// "Apply Effect Preset: <name>".
tl::expected<void, command::CommandError> apply_effect_preset(core::Composition& composition,
                                                              command::CommandHistory& history,
                                                              const std::vector<core::EntityId>& targets,
                                                              const editor_state::EffectStackPreset& preset);
// Delete: removes the presets with the selected name, repairs the selection
// and stores the list.
void delete_selected_effect_preset(editor_state::EditorState& state, PresetStore store);

void draw_effects_library_content(toolkit::Context& ui, system::UiRegion& region, core::Composition& composition,
                                  editor_state::EditorState& state, command::CommandHistory& history);

}  // namespace quorble::ui::panels::effects_library
