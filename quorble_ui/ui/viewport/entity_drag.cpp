#include "ui/viewport/entity_drag.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "command/actions/keyframe.h"
#include "command/actions/layer_value.h"
#include "command/history.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/layer_bounds.h"
#include "editor_state/editor_state.h"
#include "ui/viewport/selection.h"
#include "ui/viewport/snapping.h"

namespace quorble::ui::viewport {

namespace {

using editor_state::GestureOwner;
using editor_state::KeyframeBackup;
using editor_state::ViewportDragTarget;

constexpr const char* kDragNameX = "LayerTransform.position_x";
constexpr const char* kDragNameY = "LayerTransform.position_y";
constexpr double kDragKeyframeTolerance = 0.001;

void drag_request_render(editor_state::EditorState& state) {
  state.repaint_requested = true;
  state.frame.content_changed = true;
}

bool drag_gesture_running(const editor_state::EditorState& state) {
  return state.gesture.active && state.gesture.active->descriptor &&
         state.gesture.active->descriptor->owner == GestureOwner::ViewportTransform;
}

float drag_eval(const core::Composition& composition, core::EntityId layer, const char* name, double t) {
  const core::CompositionContext ctx(composition, t);
  return composition.evaluate_at_ctx(ctx, layer, name, t);
}

KeyframeBackup drag_backup(const core::Composition& composition, core::EntityId layer, const char* name,
                           bool animated, double t) {
  KeyframeBackup b;
  b.animated = animated;
  if (!animated) return b;
  if (const auto keys = composition.get_keyframes(layer, name)) {
    for (const core::Keyframe& k : *keys) {
      if (std::fabs(k.time - t) < kDragKeyframeTolerance) {
        b.keyframe = k;
        break;
      }
    }
  }
  return b;
}

core::Keyframe drag_linear_key(double t, float value) {
  core::Keyframe k;
  k.time = t;
  k.value = value;
  k.ease_in = {1.0f, 1.0f};
  k.ease_out = {0.0f, 0.0f};
  k.interpolation = core::InterpolationType::Linear;
  return k;
}

// Puts one animated axis back as it stood at t when the drag began.
void drag_restore_axis(core::Composition& composition, core::EntityId layer, const char* name,
                       const KeyframeBackup& backup, double t) {
  const core::PropertyAddress address = composition.require_property_address(layer, name);
  if (backup.keyframe) {
    composition.apply_keyframe_address_internal(address, *backup.keyframe);
  } else {
    composition.remove_keyframe_address(address, t);
  }
  composition.increment_property_version_for_address(address);
}

void drag_clear_state(editor_state::EditorState& state) {
  auto& sel = state.selection;
  sel.dragging = false;
  sel.drag_start_pointer.reset();
  sel.primary_start_transform.reset();
  sel.start_transforms.clear();
  sel.drag_targets.clear();
  sel.axis_lock = 2;
  state.viewport.snap_guides.clear();
  state.viewport.drag_readout.reset();
}

void drag_start(core::Composition& composition, editor_state::EditorState& state, command::CommandHistory& history,
                core::EntityId pressed, std::array<float, 2> press, bool additive, std::uint32_t width,
                std::uint32_t height) {
  editor_state::SelectionState sel = state.selection;
  const bool selected = std::find(sel.layers.begin(), sel.layers.end(), pressed) != sel.layers.end();
  if (!additive && !selected) sel.layers.clear();
  if (std::find(sel.layers.begin(), sel.layers.end(), pressed) == sel.layers.end()) sel.layers.push_back(pressed);
  sel.primary = pressed;

  const double t = drag_snapped_time(state.current_time, composition.config.frame_rate);
  const core::CompositionContext base_ctx(composition, t);
  const core::CompositionContext ctx = base_ctx.with_frame_size(width, height);
  sel.start_transforms.clear();
  sel.drag_targets.clear();
  editor_state::GestureDescriptor d;
  d.owner = GestureOwner::ViewportTransform;
  d.merge_key = "ViewportTransform";
  d.history_checkpoint = history.undo_count();
  d.button = editor_state::GesturePointerButton::Primary;
  for (const core::EntityId layer : sel.layers) {
    ViewportDragTarget target;
    const auto stored = composition.get_transform_raw(layer);
    target.has_stored_transform = stored.has_value();
    target.start_stored_transform = stored.value_or(core::Transform{});
    target.start_transform = target.start_stored_transform;
    target.start_transform.position_x = drag_eval(composition, layer, "position_x", t);
    target.start_transform.position_y = drag_eval(composition, layer, "position_y", t);
    const core::Box b = core::evaluate_layer_aabb_at(ctx, layer, t);
    target.start_bounds = {b[0], b[1], b[2], b[3]};
    const bool split = composition.is_dimension_split(layer, "position");
    bool ax = composition.has_keyframes(layer, kDragNameX);
    bool ay = composition.has_keyframes(layer, kDragNameY);
    if (!split) ax = ay = ax || ay;
    target.x_animated = ax;
    target.y_animated = ay;
    target.x_keyframe_backup = drag_backup(composition, layer, kDragNameX, ax, t);
    target.y_keyframe_backup = drag_backup(composition, layer, kDragNameY, ay, t);
    sel.start_transforms[layer] = target.start_transform;
    sel.drag_targets[layer] = target;
    d.targets.emplace_back(editor_state::gesture_target::Entity{layer});
    d.original_values.push_back(
        {editor_state::gesture_target::Entity{layer},
         core::PropertyValue(core::Vec2{target.start_transform.position_x, target.start_transform.position_y})});
  }
  if (!state.gesture.try_arm_new(std::move(d))) return;
  state.gesture.activate(GestureOwner::ViewportTransform);
  sel.dragging = true;
  sel.axis_lock = 2;
  sel.primary_drag_layer = pressed;
  sel.drag_start_pointer = press;
  sel.drag_time = t;
  sel.primary_start_transform = sel.start_transforms[pressed];
  state.selection = std::move(sel);
  state.viewport.snap_guides.clear();
  state.viewport.drag_readout.reset();
}

void drag_frame(core::Composition& composition, editor_state::EditorState& state, std::uint32_t width,
                std::uint32_t height) {
  auto& sel = state.selection;
  auto& vp = state.viewport;
  if (!vp.pending_drag || !sel.drag_start_pointer) return;
  const double t = sel.drag_time;
  float dx = vp.pending_drag->composition[0] - (*sel.drag_start_pointer)[0];
  float dy = vp.pending_drag->composition[1] - (*sel.drag_start_pointer)[1];
  if (sel.axis_lock == 2 && vp.drag_shift && std::hypot(dx, dy) > 0.5f) {
    sel.axis_lock = std::fabs(dx) >= std::fabs(dy) ? 0 : 1;
  }
  if (sel.axis_lock == 0) dy = 0.0f;
  if (sel.axis_lock == 1) dx = 0.0f;

  vp.snap_guides.clear();
  if (vp.snapping_enabled && !vp.drag_command) {
    bool allowed = true;
    bool any_bounds = false;
    SnapRect moving = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    std::set<core::EntityId> dragged;
    for (const auto& [layer, target] : sel.drag_targets) {
      dragged.insert(layer);
      const core::LayerMetadata* meta = composition.get_layer(layer);
      if (meta == nullptr || meta->is_3d_layer || composition.get_parent(layer)) allowed = false;
      const auto& b = target.start_bounds;
      if (!(std::isfinite(b[0]) && std::isfinite(b[1]) && std::isfinite(b[2]) && std::isfinite(b[3]))) continue;
      any_bounds = true;
      moving = {std::min({moving[0], b[0], b[2]}), std::min({moving[1], b[1], b[3]}),
                std::max({moving[2], b[0], b[2]}), std::max({moving[3], b[1], b[3]})};
    }
    if (allowed && any_bounds) {
      moving = {moving[0] + dx, moving[1] + dy, moving[2] + dx, moving[3] + dy};
      const auto refs = collect_snap_references(composition, dragged, state.current_time, width, height);
      const SnapResult snap =
          snap_moving_rect(moving, refs, width, height, snap_zoom(vp.canvas_rect, width), sel.axis_lock);
      dx += snap.offset[0];
      dy += snap.offset[1];
      vp.snap_guides = snap.guides;
    }
  }

  const core::EntityId readout_layer =
      sel.primary_drag_layer.value_or(sel.drag_targets.empty() ? core::EntityId{} : sel.drag_targets.begin()->first);
  if (const auto it = sel.drag_targets.find(readout_layer); it != sel.drag_targets.end()) {
    vp.drag_readout = editor_state::DragReadout{
        {it->second.start_transform.position_x + dx, it->second.start_transform.position_y + dy}, {dx, dy}};
  }

  std::vector<editor_state::GestureValue> preview;
  for (const auto& [layer, target] : sel.drag_targets) {
    const float nx = target.start_transform.position_x + dx;
    const float ny = target.start_transform.position_y + dy;
    core::Transform stored = target.start_stored_transform;
    const auto write_axis = [&](const char* name, const KeyframeBackup& backup, float value) {
      core::Keyframe k = drag_linear_key(t, value);
      if (backup.keyframe) {
        k = *backup.keyframe;
        k.value = value;
      }
      composition.apply_keyframe_address_internal(composition.require_property_address(layer, name), k);
    };
    if (target.x_animated) {
      write_axis(kDragNameX, target.x_keyframe_backup, nx);
    } else {
      stored.position_x = nx;
    }
    if (target.y_animated) {
      write_axis(kDragNameY, target.y_keyframe_backup, ny);
    } else {
      stored.position_y = ny;
    }
    if ((!target.x_animated || !target.y_animated) && target.has_stored_transform) {
      composition.set_transform(layer, stored);
    }
    if (const auto evaluated = composition.get_transform(layer)) {
      preview.push_back({editor_state::gesture_target::Entity{layer},
                         core::PropertyValue(core::Vec2{evaluated->position_x, evaluated->position_y})});
    }
  }
  if (drag_gesture_running(state)) state.gesture.update_preview(GestureOwner::ViewportTransform, std::move(preview));
  drag_request_render(state);
}

void drag_commit(core::Composition& composition, editor_state::EditorState& state, command::CommandHistory& history) {
  auto& sel = state.selection;
  const double t = sel.drag_time;
  std::vector<command::CommandPtr> commands;
  for (const auto& [layer, target] : sel.drag_targets) {
    const float fx = drag_eval(composition, layer, "position_x", t);
    const float fy = drag_eval(composition, layer, "position_y", t);
    const bool cx = std::fabs(fx - target.start_transform.position_x) > 1e-6f;
    const bool cy = std::fabs(fy - target.start_transform.position_y) > 1e-6f;
    // An animated axis the drag left where it was gets its keyframe back
    // as it stood: the live write must not leave a keyframe the history
    // does not know of.
    if (target.x_animated && !cx) drag_restore_axis(composition, layer, kDragNameX, target.x_keyframe_backup, t);
    if (target.y_animated && !cy) drag_restore_axis(composition, layer, kDragNameY, target.y_keyframe_backup, t);
    if (!cx && !cy) continue;
    const auto key_command = [&](const char* name, float value, const KeyframeBackup& backup) {
      auto c = std::make_unique<command::AddKeyframeCommand>(layer, name, drag_linear_key(t, value));
      c->previous = std::optional<std::optional<core::Keyframe>>(backup.keyframe);
      c->previous_supplied = true;
      return c;
    };
    if (target.x_animated && cx) commands.push_back(key_command(kDragNameX, fx, target.x_keyframe_backup));
    if (target.y_animated && cy) commands.push_back(key_command(kDragNameY, fy, target.y_keyframe_backup));
    if ((!target.x_animated && cx) || (!target.y_animated && cy)) {
      core::Transform final_transform = target.start_transform;
      final_transform.position_x = target.x_animated ? target.start_stored_transform.position_x : fx;
      final_transform.position_y = target.y_animated ? target.start_stored_transform.position_y : fy;
      if (target.has_stored_transform) composition.set_transform(layer, target.start_stored_transform);
      commands.push_back(std::make_unique<command::SetTransformCommand>(layer, final_transform));
    }
  }
  if (commands.size() == 1) {
    (void)history.execute(std::move(commands.front()), composition);
  } else if (commands.size() > 1) {
    (void)history.execute(std::make_unique<command::CommandGroup>("DragTransform", std::move(commands)), composition);
  }
  drag_request_render(state);
  drag_clear_state(state);
  state.gesture.commit(GestureOwner::ViewportTransform);
}

}  // namespace

double drag_snapped_time(double t, std::uint32_t frame_rate) {
  if (frame_rate == 0) return t;
  const double fps = static_cast<double>(frame_rate);
  return std::round(t * fps) / fps;
}

void handle_entity_dragging(core::Composition& composition, editor_state::EditorState& state,
                            command::CommandHistory& history, std::uint32_t width, std::uint32_t height,
                            const render::Renderer* renderer) {
  auto& vp = state.viewport;
  auto& sel = state.selection;
  if (!sel.dragging) {
    vp.snap_guides.clear();
    vp.drag_readout.reset();
  }
  if (vp.pending_drag_start && !vp.marquee_start) {
    const std::array<float, 2> p = vp.pending_drag_start->composition;
    std::optional<core::EntityId> hit;
    if (sel.primary_drag_layer && composition.get_layer(*sel.primary_drag_layer) != nullptr &&
        layer_pickable(composition, *sel.primary_drag_layer) &&
        body_hit_test(composition, renderer, *sel.primary_drag_layer, width, height, p)) {
      hit = sel.primary_drag_layer;
    }
    if (!hit) hit = hit_layer_at(composition, renderer, width, height, p);
    if (!hit) {
      if (!state.gesture.active) begin_marquee(state);
      vp.pending_drag_start.reset();
    } else if (!sel.dragging) {
      const bool additive = vp.press_extend_selection;
      vp.pending_drag_start.reset();
      drag_start(composition, state, history, *hit, p, additive, width, height);
    }
  }
  update_marquee(composition, state, width, height, renderer);

  if (sel.dragging) {
    if (!drag_gesture_running(state)) cancel_entity_drag(composition, state);
    if (sel.dragging) drag_frame(composition, state, width, height);
  }
  if (vp.drag_released) {
    if (sel.dragging && drag_gesture_running(state)) drag_commit(composition, state, history);
    vp.pending_drag.reset();
    vp.drag_command = false;
    vp.drag_released = false;
  }
}

void cancel_entity_drag(core::Composition& composition, editor_state::EditorState& state) {
  auto& sel = state.selection;
  const double t = sel.drag_time;
  for (const auto& [layer, target] : sel.drag_targets) {
    if (composition.get_layer(layer) == nullptr && !composition.get_transform_raw(layer)) continue;
    if (target.has_stored_transform) composition.set_transform(layer, target.start_stored_transform);
    if (target.x_animated) drag_restore_axis(composition, layer, kDragNameX, target.x_keyframe_backup, t);
    if (target.y_animated) drag_restore_axis(composition, layer, kDragNameY, target.y_keyframe_backup, t);
  }
  drag_clear_state(state);
  auto& vp = state.viewport;
  vp.pending_press.reset();
  vp.pending_drag_start.reset();
  vp.pending_drag.reset();
  vp.drag_in_progress = false;
  vp.drag_command = false;
  vp.marquee_start.reset();
  vp.marquee_current.reset();
  drag_request_render(state);
}

}  // namespace quorble::ui::viewport
