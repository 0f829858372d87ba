#include "ui/path_editor/editing.h"

#include <algorithm>
#include <memory>

#include "command/actions/asset.h"
#include "command/actions/effect.h"
#include "command/history.h"
#include "core/components/content/path.h"
#include "core/components/content/shape.h"
#include "core/components/content/text.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/transforms.h"
#include "editor_state/editor_state.h"

namespace quorble::ui::path_editor {

namespace {

namespace pt = editor_state::path_target;
using editor_state::PathTool;

// Where the edited stack came from, to write it back.
struct PathSource {
  std::optional<core::Content> content;
  std::optional<std::vector<core::Effect>> effects;
  core::PathStack stack;
  std::size_t item = 0;
};

void path_edit_repaint(editor_state::EditorState& state) {
  state.repaint_requested = true;
  state.frame.content_changed = true;
}

void path_fix_stack(PathSource& src, std::size_t wanted) {
  if (src.stack.items.empty()) src.stack.push_empty_item();
  src.item = std::min(wanted, src.stack.items.size() - 1);
}

// The edited stack, or none when the target cannot be resolved.
std::optional<PathSource> path_resolve(const core::Composition& composition, core::EntityId layer,
                                       const editor_state::PathEditingTarget& target) {
  PathSource src;
  if (const auto* c = std::get_if<pt::Content>(&target)) {
    auto content = composition.get_content_raw(layer);
    if (!content) return std::nullopt;
    if (auto* shape = content->get_if<core::ShapeContent>()) {
      if (shape->paths.base().items.empty()) {
        if (const auto* custom = std::get_if<core::ShapeType::Custom>(&shape->shape_type.base().kind)) {
          shape->paths.set_base(core::PathStack::from_path(custom->path));
        }
      }
      src.stack = shape->paths.base();
    } else if (auto* path = content->get_if<core::PathContent>()) {
      path->materialize_static_path_data();
      src.stack = path->paths.base();
    } else {
      return std::nullopt;
    }
    src.content = std::move(content);
    path_fix_stack(src, c->item);
    return src;
  }
  if (const auto* m = std::get_if<pt::DirectMask>(&target)) {
    // The stored list: the other effects keep their keyframes and
    // expressions when the mask is written back.
    const core::ComponentStack* stack = composition.entity_manager.store.stack(layer);
    if (stack == nullptr) return std::nullopt;
    std::optional<std::vector<core::Effect>> effects = core::get_processing_effects(*stack);
    if (m->effect_index >= effects->size()) return std::nullopt;
    const auto* mask = (*effects)[m->effect_index].get_if<core::DirectMaskEffect>();
    if (mask == nullptr) return std::nullopt;
    src.stack = mask->paths.base();
    src.effects = std::move(effects);
    path_fix_stack(src, m->item);
    return src;
  }
  if (std::holds_alternative<pt::TextPath>(target)) {
    auto content = composition.get_content_raw(layer);
    if (!content) return std::nullopt;
    const auto* text = content->get_if<core::TextContent>();
    if (text == nullptr) return std::nullopt;
    src.stack = core::PathStack::from_path(text->text_path.base());
    src.content = std::move(content);
    src.item = 0;
    return src;
  }
  // STAND-IN: the motion path (its path form, hit test and write-back)
  // comes with the motion path's own issue; until then it cannot be opened.
  return std::nullopt;
}

void path_write_back(core::Composition& composition, editor_state::EditorState& state,
                     command::CommandHistory& history, core::EntityId layer, PathSource& src,
                     const editor_state::PathEditingTarget& target) {
  if (std::holds_alternative<pt::Content>(target) && src.content) {
    if (auto* shape = src.content->get_if<core::ShapeContent>()) {
      shape->paths.set_base(src.stack);
    } else if (auto* path = src.content->get_if<core::PathContent>()) {
      path->path_data.set_base(std::string());
      path->paths.set_base(src.stack);
    }
    (void)history.execute(std::make_unique<command::SetPathContentCommand>(layer, std::move(*src.content)),
                          composition);
  } else if (std::holds_alternative<pt::DirectMask>(target) && src.effects) {
    const auto& m = std::get<pt::DirectMask>(target);
    if (auto* mask = (*src.effects)[m.effect_index].get_if<core::DirectMaskEffect>()) mask->paths.set_base(src.stack);
    (void)history.execute(std::make_unique<command::SetEffectsCommand>(layer, std::move(*src.effects)), composition);
  } else if (std::holds_alternative<pt::TextPath>(target) && src.content) {
    if (auto* text = src.content->get_if<core::TextContent>()) {
      text->text_path.set_base(src.stack.items.empty() ? core::Path{} : src.stack.items[0].path);
    }
    (void)history.execute(std::make_unique<command::SetPathContentCommand>(layer, std::move(*src.content)),
                          composition);
    state.frame.layer_structure_changed = true;
  }
  path_edit_repaint(state);
}

}  // namespace

void open_path_edit(editor_state::EditorState& state, core::EntityId layer, editor_state::PathEditingTarget target,
                    editor_state::PathTool tool) {
  end_path_edit(state);
  auto& pe = state.path_editing;
  pe.editing = true;
  pe.layer = layer;
  pe.target = target;
  pe.tool = tool;
  pe.canvas_rect = state.viewport.canvas_rect;
}

void end_path_edit(editor_state::EditorState& state) { state.path_editing = editor_state::PathEditingState{}; }

bool pending_pen_resumes_path(const editor_state::PathEditingState& state, const core::Path& path,
                              std::optional<Vec2> click) {
  if (state.tool != PathTool::Pen || !click || path.segments.empty()) return false;
  if (path.segments.back().kind == core::PathSegmentKind::Close) return false;
  for (const auto& seg : path.segments) {
    if (seg.kind == core::PathSegmentKind::MoveTo) {
      if (path_distance(seg.points[0], *click) < kAnchorHitRadius) return true;
      break;
    }
  }
  for (auto it = path.segments.rbegin(); it != path.segments.rend(); ++it) {
    if (const auto a = segment_anchor(*it)) return path_distance(*a, *click) < kAnchorHitRadius;
  }
  return false;
}

std::optional<PathOverlayData> handle_path_editing(core::Composition& composition, editor_state::EditorState& state,
                                                   command::CommandHistory& history, std::uint32_t width,
                                                   std::uint32_t height, const PathFrameKeys& keys) {
  auto& pe = state.path_editing;
  auto& vp = state.viewport;
  if (!pe.editing || !pe.layer) return std::nullopt;
  pe.canvas_rect = vp.canvas_rect;
  if (!vp.canvas_rect) return std::nullopt;
  const core::EntityId layer = *pe.layer;
  if (composition.get_layer(layer) == nullptr) {
    end_path_edit(state);
    return std::nullopt;
  }
  PathSpace space;
  space.image = *vp.canvas_rect;
  space.width = width;
  space.height = height;
  const double t = composition.current_time;
  const core::CompositionContext ctx(composition, t);
  space.global = core::evaluate_global_transform_at(ctx, layer, t);
  space.inverse = core::invert_matrix(space.global).value_or(core::Mat4::identity());

  std::optional<PathSource> src = path_resolve(composition, layer, pe.target);
  if (!src) {
    end_path_edit(state);
    return std::nullopt;
  }

  // The frame's records in layer-local units.
  PathPointerInput in;
  in.alt = keys.alt;
  in.shift = keys.shift;
  in.ctrl_or_command = keys.ctrl_or_command;
  in.delete_pressed = keys.delete_pressed;
  in.response_clicked = keys.response_clicked;
  in.on_canvas = vp.pointer_on_canvas;
  in.press_extend_selection = vp.press_extend_selection;
  if (space.usable()) {
    const auto local = [&](const std::optional<editor_state::ViewportPoint>& p) -> std::optional<Vec2> {
      if (!p) return std::nullopt;
      return space.screen_to_local(p->screen);
    };
    in.click = local(vp.pending_click);
    in.double_click = local(vp.pending_double_click);
    in.drag_start = local(vp.pending_drag_start);
    in.drag = local(vp.pending_drag);
    in.drag_released = vp.drag_released;
  }

  const bool stack_target = std::holds_alternative<pt::Content>(pe.target) ||
                            std::holds_alternative<pt::DirectMask>(pe.target);
  if (stack_target) {
    if (pending_pen_resumes_path(pe, src->stack.items[src->item].path, in.click)) pe.pending_new_item = false;
    if (pe.pending_new_item && (in.drag_start || (pe.tool == PathTool::Pen && in.click))) {
      if (!src->stack.items[src->item].path.segments.empty()) src->item = src->stack.push_empty_item();
      pe.pending_new_item = false;
    }
  }

  bool changed = false;
  std::size_t active = src->item;
  if (pe.tool == PathTool::Select) {
    changed = handle_path_stack_select_interactions(pe, src->stack, in, active);
  } else {
    changed = handle_path_interactions(pe, src->stack.items[src->item].path, in);
  }
  if (space.usable()) {
    // What the tools took is consumed; the rest stays for the frame's end.
    if (!in.click) vp.pending_click.reset();
    if (!in.double_click) vp.pending_double_click.reset();
    if (!in.drag_start) vp.pending_drag_start.reset();
    if (!in.drag_released) vp.drag_released = false;
  }
  if (auto* c = std::get_if<pt::Content>(&pe.target)) c->item = active;
  if (auto* m = std::get_if<pt::DirectMask>(&pe.target)) m->item = active;

  std::optional<PathOverlayData> overlay;
  if (pe.editing && pe.layer == layer) {
    PathOverlayData o;
    o.space = space;
    if (pe.point_drag) o.point_drag = editor_state::PathPointRef{pe.point_drag->segment, pe.point_drag->kind};
    for (std::size_t n = 0; n < src->stack.items.size(); ++n) {
      if (src->stack.items[n].enabled) o.items.emplace_back(n, src->stack.items[n].path);
    }
    o.selected_points.assign(pe.selected_points.begin(), pe.selected_points.end());
    o.active_item = active;
    o.pen_drag = pe.pen_drag;
    if (pe.marquee_start && pe.marquee_current) o.marquee = std::make_pair(*pe.marquee_start, *pe.marquee_current);
    o.pen_shift = pe.pen_shift;
    overlay = std::move(o);
  }
  if (changed) path_write_back(composition, state, history, layer, *src, pe.target);
  return overlay;
}

}  // namespace quorble::ui::path_editor
