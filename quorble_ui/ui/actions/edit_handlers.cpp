#include "ui/actions/edit_handlers.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "command/actions/asset.h"
#include "command/actions/keyframe.h"
#include "command/actions/keyframe_move.h"
#include "command/actions/layer.h"
#include "command/actions/layer_content.h"
#include "command/actions/layer_order.h"
#include "command/actions/property.h"
#include "command/history.h"
#include "core/base/log_target.h"
#include "core/base/numeric.h"
#include "core/base/text.h"
#include "core/components/content/audio.h"
#include "core/components/content/content.h"
#include "core/components/content/solid.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/video.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/property/address.h"
#include "core/property/linked.h"
#include "core/types/shape_type.h"
#include "core/systems/property/evaluate.h"
#include "editor_state/editor_state.h"
#include "ui/actions/dispatch.h"
#include "ui/actions/execute.h"
#include "ui/system/layer_clipboard.h"

namespace quorble::ui::actions {

namespace {

using editor_state::KeyframeRef;

constexpr double kEditTimeEpsilon = 1e-6;
constexpr double kAxisKeyTolerance = 0.001;
constexpr double kMinSplitDuration = 0.01;

const auto& edit_handlers_logger() {
  static const auto logger = core::target_logger("quorble_ui::ui::actions::edit");
  return logger;
}

// Opens the named batch unless a caller already holds one, so that an
// edit started inside a larger operation stays part of that one step.
class EditBatch {
 public:
  EditBatch(command::CommandHistory& history, const core::Composition& composition, std::string_view name)
      : history_(history), name_(name), owned_(!history.batch_open()) {
    if (owned_) history_.begin_batch(name_, composition);
  }
  ~EditBatch() {
    if (owned_) history_.end_batch(name_);
  }
  EditBatch(const EditBatch&) = delete;
  EditBatch& operator=(const EditBatch&) = delete;

 private:
  command::CommandHistory& history_;
  std::string_view name_;
  bool owned_;
};

void run_edit(command::CommandHistory& history, core::Composition& composition, command::CommandPtr edit) {
  // A single failed edit is dropped; the others in the step still count.
  (void)history.execute(std::move(edit), composition);
}

std::string stack_name_of(const core::Composition& composition, core::EntityId layer, std::string_view path) {
  return composition.require_property_address(layer, path).stack_property_name();
}

// Selected layers, else the primary layer.
std::vector<core::EntityId> selection_or_primary(const editor_state::EditorState& state) {
  if (!state.selection.layers.empty()) return state.selection.layers;
  if (state.selection.primary) return {*state.selection.primary};
  return {};
}

// Selected layers and the primary layer, each once, in ascending id order.
std::vector<core::EntityId> timing_targets(const editor_state::EditorState& state) {
  std::set<core::EntityId> ids(state.selection.layers.begin(), state.selection.layers.end());
  if (state.selection.primary) ids.insert(*state.selection.primary);
  return {ids.begin(), ids.end()};
}

// ---- copy ----------------------------------------------------------------------------

struct CopiedEntry {
  core::EntityId layer;
  std::string path;
  std::vector<core::Keyframe> keyframes;
};

// Insertion-ordered: tracks copied from several layers paste in a fixed
// order.
class CopyMap {
 public:
  CopiedEntry& entry(core::EntityId layer, const std::string& path) {
    if (CopiedEntry* found = find(layer, path)) return *found;
    entries_.push_back(CopiedEntry{layer, path, {}});
    return entries_.back();
  }
  CopiedEntry* find(core::EntityId layer, std::string_view path) {
    for (CopiedEntry& e : entries_) {
      if (e.layer == layer && e.path == path) return &e;
    }
    return nullptr;
  }
  std::vector<CopiedEntry>& entries() { return entries_; }

 private:
  std::vector<CopiedEntry> entries_;
};

// The keyframes of the other axes of a split vector: the counterpart's own
// keyframes near the copied times, and keyframes made from its value where
// it has none.
std::vector<core::Keyframe> counterpart_keyframes(const core::Composition& composition, const CopiedEntry& entry,
                                                  const std::string& counterpart) {
  const std::vector<core::Keyframe> existing =
      composition.get_keyframes(entry.layer, stack_name_of(composition, entry.layer, counterpart))
          .value_or(std::vector<core::Keyframe>{});
  std::vector<core::Keyframe> out;
  for (const core::Keyframe& k : existing) {
    const bool near = std::any_of(entry.keyframes.begin(), entry.keyframes.end(), [&](const core::Keyframe& c) {
      return std::fabs(k.time - c.time) <= kAxisKeyTolerance;
    });
    if (near) out.push_back(k);
  }
  const std::optional<core::PropertyAddress> legacy =
      core::address_from_legacy_property_name(entry.layer, counterpart, composition.id);
  const std::string name = legacy ? legacy->stack_property_name() : std::string(core::trim_white_space(counterpart));
  for (const core::Keyframe& copied : entry.keyframes) {
    const bool covered = std::any_of(existing.begin(), existing.end(), [&](const core::Keyframe& k) {
      return std::fabs(k.time - copied.time) <= kAxisKeyTolerance;
    });
    if (covered) continue;
    const core::CompositionContext ctx(composition, copied.time);
    core::Keyframe made = copied;
    made.color_value.reset();
    made.value = composition.evaluate_at_ctx(ctx, entry.layer, name, copied.time);
    out.push_back(made);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const core::Keyframe& a, const core::Keyframe& b) { return core::TotalOrderLess{}(a.time, b.time); });
  return out;
}

bool copy_selected_keyframes(const core::Composition& composition, editor_state::EditorState& state) {
  CopyMap map;
  for (const KeyframeRef& ref : state.timeline.selected_keyframes) {
    const auto keys = composition.get_keyframes(ref.layer, stack_name_of(composition, ref.layer, ref.property));
    if (!keys || ref.key >= keys->size()) continue;
    map.entry(ref.layer, ref.property).keyframes.push_back((*keys)[ref.key]);
  }
  // Counterparts go after the selected entries; the first list for a key
  // wins.
  std::vector<CopiedEntry> counterparts;
  for (const CopiedEntry& entry : map.entries()) {
    for (const std::string& other : core::linked_axis_counterpart_properties(entry.path)) {
      if (map.find(entry.layer, other) != nullptr) continue;
      const bool taken = std::any_of(counterparts.begin(), counterparts.end(), [&](const CopiedEntry& c) {
        return c.layer == entry.layer && c.path == other;
      });
      if (taken) continue;
      std::vector<core::Keyframe> keys = counterpart_keyframes(composition, entry, other);
      if (!keys.empty()) counterparts.push_back(CopiedEntry{entry.layer, other, std::move(keys)});
    }
  }
  for (CopiedEntry& c : counterparts) map.entries().push_back(std::move(c));
  if (map.entries().empty()) return false;

  std::vector<editor_state::MotionPresetTrack> tracks;
  double base = std::numeric_limits<double>::infinity();
  for (const CopiedEntry& entry : map.entries()) {
    tracks.push_back({composition.expression_property_path(entry.layer, entry.path), entry.keyframes});
    for (const core::Keyframe& k : entry.keyframes) {
      if (std::isfinite(k.time)) base = std::min(base, k.time);
    }
  }
  if (!std::isfinite(base)) base = state.current_time;
  const std::size_t count = tracks.size();
  state.clipboard.copy_keyframes(std::move(tracks), base, {});
  edit_handlers_logger()->debug("Copied {} tracks of keyframes", count);
  return true;
}

bool clipboard_holds_keyframes_or_easings(const editor_state::EditorState& state) {
  const auto& content = state.clipboard.content;
  return content && (std::holds_alternative<editor_state::clipboard_content::Keyframes>(*content) ||
                     std::holds_alternative<editor_state::clipboard_content::Easings>(*content));
}

// ---- timing --------------------------------------------------------------------------

// The content's new media offset after its layer start moved by `delta`
// seconds, when the content has one.
std::optional<float> moved_media_offset(const core::Composition& composition, core::EntityId layer, double delta) {
  const std::optional<core::Content> content = composition.get_content_raw(layer);
  if (!content) return std::nullopt;
  const auto d = static_cast<float>(delta);
  if (const auto* video = content->get_if<core::VideoContent>()) {
    return video->start_offset.base() + d * video->playback_speed.base();
  }
  if (const auto* audio = content->get_if<core::AudioContent>()) return audio->start_offset.base() + d;
  if (const auto* precomp = content->get_if<core::PrecompositionContent>()) return precomp->time_offset.base() - d;
  return std::nullopt;
}

void seek_to(editor_state::EditorState& state, double time) { set_current_time(state, time); }

// The clipboard's layers through the layer service; the new layers become
// the selection, so a keyframe selection of the old layers goes.
void paste_copied_layers(core::Composition& composition, editor_state::EditorState& state,
                         command::CommandHistory& history) {
  if (!system::paste_layers_from_clipboard(composition, state, history)) return;
  state.timeline.selected_keyframes.clear();
  state.repaint_requested = true;
}

}  // namespace

// ---- clipboard and delete ----------------------------------------------------------

void handle_copy(core::Composition& composition, editor_state::EditorState& state) {
  if (state.timeline.selected_keyframes.empty()) {
    // Components selected in the inspector are copied by the inspector's
    // own clipboard, which handles Copy before this runs.
    const std::vector<core::EntityId> layers = system::selected_layers_in_timeline_order(composition, state);
    if (!layers.empty()) state.clipboard.copy_layers(composition, layers);
    return;
  }
  (void)copy_selected_keyframes(composition, state);
}

void handle_cut(core::Composition& composition, editor_state::EditorState& state, command::CommandHistory& history) {
  if (state.timeline.selected_keyframes.empty()) {
    (void)system::cut_selected_layers(composition, state, history);
    state.repaint_requested = true;
    return;
  }
  handle_copy(composition, state);
  if (clipboard_holds_keyframes_or_easings(state)) handle_delete_action(composition, state, history);
}

void handle_paste(core::Composition& composition, editor_state::EditorState& state, command::CommandHistory& history) {
  const std::optional<editor_state::ClipboardContent> content = state.clipboard.get_cloned();
  if (!content) return;
  const auto* keyframes = std::get_if<editor_state::clipboard_content::Keyframes>(&*content);
  if (keyframes == nullptr) {
    // Components are pasted by the inspector's component clipboard.
    paste_copied_layers(composition, state, history);
    return;
  }
  const std::vector<core::EntityId> targets = selection_or_primary(state);
  if (targets.empty()) return;
  const double offset = state.current_time - state.clipboard.keyframe_origin_time.value_or(0.0);
  {
    EditBatch batch(history, composition, "Paste Keyframes to Selected Layers");
    for (const core::EntityId target : targets) {
      std::vector<command::KeyframePasteEntry> entries;
      for (const editor_state::MotionPresetTrack& track : keyframes->tracks) {
        entries.push_back({track.property, track.keyframes});
      }
      run_edit(history, composition, std::make_unique<command::PasteKeyframesCommand>(target, std::move(entries), offset));
    }
  }
  state.repaint_requested = true;
  edit_handlers_logger()->debug("Pasted keyframes to {} layers", targets.size());
}

void handle_delete_action(core::Composition& composition, editor_state::EditorState& state,
                          command::CommandHistory& history) {
  auto& timeline = state.timeline;
  if (timeline.selected_keyframes.empty() && !timeline.focused_keyframe) {
    std::vector<core::EntityId> targets = selection_or_primary(state);
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    {
      EditBatch batch(history, composition, "Delete Selected Layers");
      for (const core::EntityId id : targets) {
        if (composition.get_layer(id) == nullptr) continue;
        run_edit(history, composition, std::make_unique<command::DeleteLayerCommand>(id));
      }
    }
    state.selection.layers.clear();
    state.selection.primary.reset();
    state.repaint_requested = true;
    return;
  }
  // The focused keyframe joins the selection only when it is not already
  // in it: removing one keyframe twice would take its unselected neighbour
  // on the second removal.
  std::vector<KeyframeRef> refs(timeline.selected_keyframes.begin(), timeline.selected_keyframes.end());
  if (timeline.focused_keyframe && timeline.selected_keyframes.count(*timeline.focused_keyframe) == 0) {
    refs.push_back(*timeline.focused_keyframe);
  }
  // Highest index first, so a removal never shifts one still to come.
  std::stable_sort(refs.begin(), refs.end(), [](const KeyframeRef& a, const KeyframeRef& b) { return a.key > b.key; });
  {
    EditBatch batch(history, composition, "Delete Selected Keyframes");
    for (const KeyframeRef& ref : refs) {
      auto remove = std::make_unique<command::RemoveKeyframeCommand>(ref.layer, ref.property, 0.0);
      remove->keyframe_index = static_cast<std::size_t>(ref.key);
      run_edit(history, composition, std::move(remove));
    }
  }
  timeline.selected_keyframes.clear();
  timeline.focused_keyframe.reset();
  state.repaint_requested = true;
}

// ---- layer timing ------------------------------------------------------------------

void handle_trim_start(core::Composition& composition, editor_state::EditorState& state,
                       command::CommandHistory& history) {
  const double t = state.current_time;
  {
    EditBatch batch(history, composition, "Trim Selected Layer Starts");
    for (const core::EntityId id : timing_targets(state)) {
      const core::LayerMetadata* layer = composition.get_layer(id);
      if (layer == nullptr) continue;
      const double start = layer->start_time;
      const double end = start + layer->duration;
      if (t >= end) continue;
      core::LayerMetadata next = *layer;
      next.start_time = t;
      next.duration = end - t;
      std::vector<command::CommandPtr> edits;
      edits.push_back(std::make_unique<command::SetLayerPropsCommand>(id, std::move(next)));
      if (const auto offset = moved_media_offset(composition, id, t - start)) {
        edits.push_back(std::make_unique<command::SetMediaStartOffsetCommand>(id, *offset));
      }
      if (edits.size() == 1) {
        run_edit(history, composition, std::move(edits.front()));
      } else {
        run_edit(history, composition, std::make_unique<command::CommandGroup>("Trim Layer Start", std::move(edits)));
      }
    }
  }
  state.repaint_requested = true;
}

void handle_trim_end(core::Composition& composition, editor_state::EditorState& state,
                     command::CommandHistory& history) {
  const double t = state.current_time;
  {
    EditBatch batch(history, composition, "Trim Selected Layer Ends");
    for (const core::EntityId id : timing_targets(state)) {
      const core::LayerMetadata* layer = composition.get_layer(id);
      if (layer == nullptr || layer->start_time >= t) continue;
      core::LayerMetadata next = *layer;
      next.duration = t - layer->start_time;
      run_edit(history, composition, std::make_unique<command::SetLayerPropsCommand>(id, std::move(next)));
    }
  }
  state.repaint_requested = true;
}

namespace {

void align_layers(core::Composition& composition, editor_state::EditorState& state, command::CommandHistory& history,
                  bool ends) {
  const double t = state.current_time;
  {
    EditBatch batch(history, composition, ends ? "Align Selected Layer Ends" : "Align Selected Layer Starts");
    for (const core::EntityId id : timing_targets(state)) {
      const core::LayerMetadata* layer = composition.get_layer(id);
      if (layer == nullptr) continue;
      const double start = ends ? t - layer->duration : t;
      const double shift = start - layer->start_time;
      if (std::fabs(shift) < kEditTimeEpsilon) continue;
      core::LayerMetadata next = *layer;
      next.start_time = start;
      run_edit(history, composition, std::make_unique<command::LayerTimingCommand>(id, std::move(next), shift));
    }
  }
  state.repaint_requested = true;
}

}  // namespace

void handle_align_start(core::Composition& composition, editor_state::EditorState& state,
                        command::CommandHistory& history) {
  align_layers(composition, state, history, false);
}

void handle_align_end(core::Composition& composition, editor_state::EditorState& state,
                      command::CommandHistory& history) {
  align_layers(composition, state, history, true);
}

void handle_split_layer(core::Composition& composition, editor_state::EditorState& state,
                        command::CommandHistory& history) {
  const double t = state.current_time;
  std::vector<core::EntityId> right_halves;
  {
    EditBatch batch(history, composition, "Split Selected Layers");
    for (const core::EntityId id : selection_or_primary(state)) {
      const core::LayerMetadata* layer = composition.get_layer(id);
      if (layer == nullptr) continue;
      const double start = layer->start_time;
      const double end = start + layer->duration;
      if (!(start < t && t < end)) continue;
      auto duplicate = std::make_unique<command::DuplicateLayerCommand>(id);
      if (!history.execute(std::move(duplicate), composition)) continue;
      const std::optional<core::EntityId> copy = composition.last_created_layer;
      if (!copy || *copy == id || composition.get_layer(*copy) == nullptr) continue;
      core::LayerMetadata left = *composition.get_layer(id);
      left.duration = t - start;
      run_edit(history, composition, std::make_unique<command::SetLayerPropsCommand>(id, std::move(left)));
      core::LayerMetadata right = *composition.get_layer(*copy);
      right.start_time = t;
      right.duration = std::max(end - t, kMinSplitDuration);
      run_edit(history, composition, std::make_unique<command::SetLayerPropsCommand>(*copy, std::move(right)));
      if (const auto offset = moved_media_offset(composition, *copy, t - start)) {
        run_edit(history, composition, std::make_unique<command::SetMediaStartOffsetCommand>(*copy, *offset));
      }
      right_halves.push_back(*copy);
    }
  }
  if (!right_halves.empty()) {
    state.selection.layers = right_halves;
    state.selection.primary = right_halves.front();
  }
  state.repaint_requested = true;
}

// ---- placement, keyframe navigation and easing --------------------------------------

void handle_center_layer(core::Composition& composition, editor_state::EditorState& state,
                         command::CommandHistory& history) {
  {
    EditBatch batch(history, composition, "Center Selected Layers");
    for (const core::EntityId id : selected_layer_target_ids(state)) {
      if (composition.get_layer(id) == nullptr) continue;
      for (const char* axis : {"position_x", "position_y"}) {
        run_edit(history, composition, std::make_unique<command::SetPropertyCommand>(id, axis, core::float_value(0.0f)));
      }
    }
  }
  state.repaint_requested = true;
}

void handle_center_anchor(core::Composition& composition, editor_state::EditorState& state,
                          command::CommandHistory& history) {
  {
    EditBatch batch(history, composition, "Center Selected Anchor Points");
    for (const core::EntityId id : selected_layer_target_ids(state)) {
      if (composition.get_layer(id) == nullptr) continue;
      const core::CompositionContext ctx(composition, state.current_time);
      if (ctx.get_transform_effect(id) == nullptr) continue;
      const auto base = [&](std::string_view name) {
        return core::get_current_property_value(ctx, id, name).value_or(0.0f);
      };
      const float ax = base("anchor_point_x");
      const float ay = base("anchor_point_y");
      const float px = base("position_x");
      const float py = base("position_y");
      const std::pair<const char*, float> edits[] = {
          {"anchor_point_x", 0.0f}, {"anchor_point_y", 0.0f}, {"position_x", px - ax}, {"position_y", py - ay}};
      for (const auto& [name, value] : edits) {
        run_edit(history, composition, std::make_unique<command::SetPropertyCommand>(id, name, core::float_value(value)));
      }
    }
  }
  state.repaint_requested = true;
}

void handle_seek_keyframe(const core::Composition& composition, editor_state::EditorState& state,
                          SeekDirection direction) {
  std::vector<core::EntityId> layers = selection_or_primary(state);
  if (layers.empty()) layers = composition.scene_graph.layer_order;
  std::vector<double> times;
  for (const core::EntityId id : layers) {
    for (const auto& [path, keys] : composition.collect_all_keyframes(id)) {
      for (const core::Keyframe& k : keys) times.push_back(k.time);
    }
  }
  std::sort(times.begin(), times.end(), core::TotalOrderLess{});
  std::vector<double> distinct;
  for (const double time : times) {
    if (!distinct.empty() && std::fabs(time - distinct.back()) < kEditTimeEpsilon) continue;
    distinct.push_back(time);
  }
  const double t = state.current_time;
  std::optional<double> target;
  if (direction == SeekDirection::Forward) {
    const auto at = std::find_if(distinct.begin(), distinct.end(), [&](double x) { return x > t + kEditTimeEpsilon; });
    if (at != distinct.end()) target = *at;
  } else {
    const auto at = std::find_if(distinct.rbegin(), distinct.rend(), [&](double x) { return x < t - kEditTimeEpsilon; });
    if (at != distinct.rend()) target = *at;
  }
  if (target) seek_to(state, *target);
}

void handle_go_to_in_out(const core::Composition& composition, editor_state::EditorState& state, LayerEnd end) {
  std::optional<core::EntityId> id = state.selection.primary;
  if (!id && !state.selection.layers.empty()) id = state.selection.layers.front();
  if (!id) return;
  const core::LayerMetadata* layer = composition.get_layer(*id);
  if (layer == nullptr) return;
  seek_to(state, end == LayerEnd::In ? layer->start_time : layer->start_time + layer->duration);
}

void handle_ease(core::Composition& composition, editor_state::EditorState& state, command::CommandHistory& history,
                 std::string_view mode) {
  const bool incoming = mode == "ease" || mode == "in";
  const bool outgoing = mode == "ease" || mode == "out";
  const double t = state.current_time;
  {
    EditBatch batch(history, composition, "Ease Selected Keyframes");
    for (const core::EntityId id : selected_layer_target_ids(state)) {
      if (composition.get_layer(id) == nullptr) continue;
      for (const auto& [path, keys] : composition.collect_all_keyframes(id)) {
        const auto at =
            std::find_if(keys.begin(), keys.end(), [&](const core::Keyframe& k) { return std::fabs(k.time - t) < kEditTimeEpsilon; });
        if (at == keys.end()) continue;
        auto ease = std::make_unique<command::UpdateKeyframeEasingCommand>(id, path, at->time);
        if (incoming) ease->ease_in = core::Vec2{0.66f, 1.0f};
        if (outgoing) ease->ease_out = core::Vec2{0.33f, 0.0f};
        run_edit(history, composition, std::move(ease));
      }
    }
  }
  state.repaint_requested = true;
}

void handle_add_keyframe(core::Composition& composition, editor_state::EditorState& state,
                         command::CommandHistory& history) {
  if (!state.selection.property) return;
  const std::string path = *state.selection.property;
  const double t = state.current_time;
  {
    EditBatch batch(history, composition, "Add Keyframes to Selected Layers");
    const core::CompositionContext ctx(composition, t);
    for (const core::EntityId id : state.selection.layers) {
      if (composition.get_layer(id) == nullptr) continue;
      const std::string name = stack_name_of(composition, id, path);
      core::Keyframe keyframe;
      keyframe.time = t;
      keyframe.value = composition.evaluate_at_ctx(ctx, id, name, t);
      run_edit(history, composition, std::make_unique<command::AddKeyframeCommand>(id, path, keyframe));
    }
  }
  state.repaint_requested = true;
}

namespace {

using api::actions::EditorAction;

struct NewLayerRecipe {
  EditorAction action;
  const char* name;
  std::optional<core::ContentKind> content;
};

constexpr NewLayerRecipe kNewLayerRecipes[] = {
    {EditorAction::AddCameraLayer, "Camera", std::nullopt},
    {EditorAction::AddRectangleLayer, "Rectangle", std::nullopt},
    {EditorAction::AddCircleLayer, "Circle", std::nullopt},
    {EditorAction::AddStarLayer, "Star", std::nullopt},
    {EditorAction::AddPolygonLayer, "Polygon", std::nullopt},
    {EditorAction::AddPathLayer, "Path", core::ContentKind::Path},
    {EditorAction::AddSolidLayer, "Solid", core::ContentKind::Solid},
    {EditorAction::AddTextLayer, "Text", core::ContentKind::Text},
    {EditorAction::AddImageLayer, "Image", core::ContentKind::Image},
    {EditorAction::AddVideoLayer, "Video", core::ContentKind::Video},
    {EditorAction::AddAudioLayer, "Audio", core::ContentKind::Audio},
    {EditorAction::AddParticleLayer, "Particle", core::ContentKind::Particle},
    {EditorAction::AddAdjustmentLayer, "Adjustment", core::ContentKind::Adjustment},
    {EditorAction::AddPrecompositionLayer, "Precomposition", core::ContentKind::Precomposition},
    {EditorAction::AddNullLayer, "Null", core::ContentKind::Null},
};

std::optional<core::ShapeType> shape_of_action(EditorAction action) {
  switch (action) {
    case EditorAction::AddRectangleLayer: return core::ShapeType{core::ShapeType::Rect{}};
    case EditorAction::AddCircleLayer: return core::ShapeType{core::ShapeType::Circle{}};
    case EditorAction::AddStarLayer: return core::ShapeType{core::ShapeType::Star{}};
    case EditorAction::AddPolygonLayer: return core::ShapeType{core::ShapeType::Polygon{}};
    default: return std::nullopt;
  }
}

}  // namespace

void handle_add_layer(EditorAction action, core::Composition& composition, editor_state::EditorState& state,
                      command::CommandHistory& history) {
  const auto recipe = std::find_if(std::begin(kNewLayerRecipes), std::end(kNewLayerRecipes),
                                 [&](const NewLayerRecipe& s) { return s.action == action; });
  if (recipe == std::end(kNewLayerRecipes)) return;
  auto create = std::make_unique<command::CreateLayerCommand>(recipe->name);
  if (recipe->content) {
    core::Content content = core::Content::create_default(*recipe->content);
    if (auto* solid = content.get_if<core::SolidContent>()) {
      solid->solid_width = core::Property<float>(static_cast<float>(composition.config.width));
      solid->solid_height = core::Property<float>(static_cast<float>(composition.config.height));
      solid->fill_color =
          core::Property<core::ColorValue>(core::ColorValue::make_solid(core::Color{0.5f, 0.5f, 0.5f, 1.0f}));
    }
    create->content = std::move(content);
  } else {
    create->shape = shape_of_action(action);
  }
  std::optional<core::EntityId> created;
  {
    EditBatch batch(history, composition, std::string_view("Add Layer"));
    const auto ran = history.execute(std::move(create), composition);
    if (ran) created = composition.last_created_layer;
    if (created && action == EditorAction::AddCameraLayer) {
      if (const core::LayerMetadata* layer = composition.get_layer(*created)) {
        core::LayerMetadata camera = *layer;
        camera.is_camera_layer = true;
        camera.is_3d_layer = true;
        run_edit(history, composition, std::make_unique<command::SetLayerPropsCommand>(*created, std::move(camera)));
      }
    }
  }
  if (created && composition.get_layer(*created) != nullptr) {
    state.selection.layers = {*created};
    state.selection.primary = *created;
    state.selection.property.reset();
    state.timeline.selected_keyframes.clear();
  }
  state.repaint_requested = true;
}

}  // namespace quorble::ui::actions
