#pragma once

// The timeline panel's view state: the composition's in/out and loop
// settings as last copied in, zoom and scroll, the selected keyframes and
// expanded layers, and the drag snapshots of the timeline's gestures.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/components/metadata.h"
#include "core/types/entity.h"

namespace quorble::editor_state {

// One selected keyframe: its layer, its property's address text and the
// keyframe's index in the property's time-sorted keyframe list.
struct KeyframeRef {
  core::EntityId layer;
  std::string property;
  std::uint64_t key = 0;
  auto operator<=>(const KeyframeRef&) const = default;
  bool operator==(const KeyframeRef&) const = default;
};

// A dragged layer's timing when a layer-timing drag began.
struct LayerTimingDragSnapshot {
  double start_time = 0.0;
  double duration = 0.0;
  bool operator==(const LayerTimingDragSnapshot&) const = default;
};

// One tab of the timeline's composition tab bar.
struct CompositionTab {
  std::optional<std::uint32_t> composition;
  std::string name;
  bool operator==(const CompositionTab&) const = default;
};

// A layer clipboard operation asked for by the layer context menu.
enum class LayerClipboardAction : std::uint8_t { Copy = 0, Cut = 1, Paste = 2, Duplicate = 3, Delete = 4 };
struct LayerClipboardRequest {
  LayerClipboardAction action = LayerClipboardAction::Copy;
  core::EntityId layer;
};

// A text layer split into one layer per character, or its text turned
// into paths, asked for by the layer context menu.
enum class TextLayerOperation : std::uint8_t { SplitCharacters = 0, ConvertToPath = 1 };
struct TextLayerOperationRequest {
  core::EntityId layer;
  TextLayerOperation mode = TextLayerOperation::SplitCharacters;
};

// New colour label (none removes it) for the listed layers.
struct LabelChangeRequest {
  std::vector<core::EntityId> layers;
  std::optional<core::LayerLabelColor> label;
};

struct TimelineState {
  static constexpr float kMinPixelsPerSecond = 10.0f;
  static constexpr float kMaxPixelsPerSecond = 2000.0f;

  std::optional<std::pair<double, double>> in_out_range;
  bool loop_enabled = false;
  // The composition whose range settings were last copied in.
  std::optional<std::uint32_t> synced_composition;
  // Always within kMinPixelsPerSecond..kMaxPixelsPerSecond.
  float pixels_per_second = 100.0f;
  // Points before UI scaling.
  float layer_column_width = 300.0f;
  float row_density = 1.0f;
  // Both at least 0.
  std::array<float, 2> scroll_offset = {0.0f, 0.0f};
  // Added to scroll_offset after the next draw, then reset.
  std::array<float, 2> pending_scroll = {0.0f, 0.0f};
  // Left, top, right, bottom of last frame's track area.
  std::optional<std::array<float, 4>> track_area;
  std::set<KeyframeRef> selected_keyframes;
  // The keyframe last clicked; it may or may not be among the selected.
  std::optional<KeyframeRef> focused_keyframe;
  std::set<core::EntityId> expanded_layers;
  std::map<core::EntityId, LayerTimingDragSnapshot> layer_timing_drag_snapshots;
  bool show_curves = false;
  bool follow_playhead = true;

  // The composition the panel shows, its tab bar and the one drawn last.
  std::optional<std::uint32_t> composition;
  std::vector<CompositionTab> composition_tabs;
  std::optional<std::uint32_t> shown_composition;
  // One-shot requests, taken when the panel is next drawn.
  std::optional<std::uint32_t> open_composition_request;
  std::optional<LayerClipboardRequest> layer_clipboard_request;
  std::optional<LabelChangeRequest> label_change_request;
  std::optional<core::EntityId> convert_to_path_request;
  std::optional<TextLayerOperationRequest> text_layer_operation_request;
  std::optional<core::EntityId> reveal_layer_request;
  // Layers whose property rows are hidden.
  std::set<core::EntityId> collapsed_layers;
  // The fixed end of a shift-click range.
  std::optional<core::EntityId> selection_anchor;
  // The keyframe last clicked or taken by the marquee.
  std::optional<KeyframeRef> selected_keyframe;
  bool ruler_scrubbing = false;
  // Track origin x and pixels per second of the ruler as last drawn.
  std::optional<std::pair<float, float>> ruler_mapping;
  // A keyframe menu entry handled this frame's click.
  bool click_consumed = false;

  // Multiplies the zoom by `factor` within the limits, keeping the time
  // `anchor_time` (the time under the pointer, or the playhead) in place.
  void zoom_by(float factor, double anchor_time);
  // Fits `duration` seconds into the recorded track area (less 24 points);
  // false, nothing changed, when no track area was recorded.
  bool zoom_to_fit(double duration);
};

}  // namespace quorble::editor_state
