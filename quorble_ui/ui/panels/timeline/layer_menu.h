#pragma once

// The layer context menu of the timeline: which entries a layer shows, the
// requests its entries leave for the panel's next frame, the label colours
// (shared with the layer bars), and the menu itself. The menu never edits
// the project while it is drawn.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/components/metadata.h"
#include "core/types/entity.h"
#include "ui/i18n/catalogue.h"
#include "ui/theme/color.h"

namespace quorble::core {
class Composition;
class Content;
}
namespace quorble::editor_state {
struct EditorState;
class Clipboard;
}
namespace quorble::ui::toolkit {
class Context;
struct WidgetResponse;
}

namespace quorble::ui::panels::timeline {

struct LayerLabelSwatch {
  core::LayerLabelColor color;
  i18n::LiteralKey key;
  // Opaque, so premultiplied and straight alike.
  theme::Color32 swatch;
};
// In the stored enum order, which is also the Label submenu's row order.
const std::array<LayerLabelSwatch, 8>& layer_label_swatches() noexcept;
theme::Color32 layer_label_color(core::LayerLabelColor color) noexcept;

enum class LayerMenuItem : std::uint8_t {
  OpenComposition,
  Copy,
  Cut,
  Paste,
  Duplicate,
  Label,
  ConvertToPath,
  SplitCharacters,
  ConvertTextToPath,
  Precompose,
  Delete,
  Separator,
};

struct LayerMenuEntry {
  LayerMenuItem item = LayerMenuItem::Separator;
  i18n::LiteralKey key = "";
  // 0: no glyph.
  std::uint32_t icon = 0;
  bool enabled = true;
  std::optional<i18n::LiteralKey> hint;
};

// The clipboard holds one layer or a list of layers.
bool clipboard_holds_layers(const editor_state::Clipboard& clipboard);

// The menu's rows, separators included, top to bottom, for a layer with
// that content (null: none).
std::vector<LayerMenuEntry> layer_context_menu_entries(const core::Content* content,
                                                       const editor_state::Clipboard& clipboard);

// What choosing an entry leaves in the editor state; Label and separators
// do nothing here.
void choose_layer_menu_item(editor_state::EditorState& state, core::EntityId layer, const core::Content* content,
                            LayerMenuItem item);
// A Label row: the targets (the whole selection when the layer is part of
// a larger one), sorted, with the colour.
void choose_layer_label(editor_state::EditorState& state, core::EntityId layer, core::LayerLabelColor color);
// Pre-compose…: the layer joins the selection as needed, the name is reset
// to the default for the project's next composition, and the dialog opens.
void choose_precompose(editor_state::EditorState& state, core::EntityId layer);

// The menu body, drawn inside an open popup.
void show_timeline_layer_context_menu(toolkit::Context& ui, editor_state::EditorState& state,
                                      const core::Composition& composition, core::EntityId layer,
                                      const core::Content* content);

// The layer menu of the timeline: opened by a secondary click on `owner`
// for `layer`, then drawn every frame while open, whether or not its owner
// is still drawn. Call once per frame after the rows.
void request_timeline_layer_menu(const toolkit::WidgetResponse& owner, core::EntityId layer);
void draw_timeline_layer_menu(toolkit::Context& ui, editor_state::EditorState& state,
                              const core::Composition& composition);

}  // namespace quorble::ui::panels::timeline
