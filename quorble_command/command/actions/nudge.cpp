#include "command/actions/nudge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "command/actions/property.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"

namespace quorble::command {

namespace {

// Solves M · v = (dx, dy, 0, 0) by elimination with partial pivoting, in
// f64; the pivot product is the determinant. None when it is zero or not
// finite.
std::optional<std::array<double, 2>> parent_space_delta(const core::Mat4& m, float dx, float dy) {
  std::array<std::array<double, 5>, 4> a{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) a[r][c] = static_cast<double>(m.at(r, c));
  }
  a[0][4] = dx;
  a[1][4] = dy;
  double det = 1.0;
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r) {
      if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
    }
    if (pivot != c) {
      std::swap(a[pivot], a[c]);
      det = -det;
    }
    det *= a[c][c];
    if (a[c][c] == 0.0 || !std::isfinite(det)) return std::nullopt;
    for (int r = c + 1; r < 4; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int k = c; k < 5; ++k) a[r][k] -= f * a[c][k];
    }
  }
  if (det == 0.0 || !std::isfinite(det)) return std::nullopt;
  std::array<double, 4> v{};
  for (int r = 3; r >= 0; --r) {
    double s = a[r][4];
    for (int k = r + 1; k < 4; ++k) s -= a[r][k] * v[k];
    v[r] = s / a[r][r];
  }
  return std::array<double, 2>{v[0], v[1]};
}

}  // namespace

NudgeLayersCommand::NudgeLayersCommand(std::vector<core::EntityId> layers, float dx, float dy)
    : entity_ids(std::move(layers)), dx(dx), dy(dy) {
  std::sort(entity_ids.begin(), entity_ids.end());
  entity_ids.erase(std::unique(entity_ids.begin(), entity_ids.end()), entity_ids.end());
}

CommandResult NudgeLayersCommand::execute(core::Composition& composition) {
  if (group) return group->execute(composition);
  if (!std::isfinite(dx) || !std::isfinite(dy)) return command_error("Nudge delta must be finite");
  const std::set<core::EntityId> targets(entity_ids.begin(), entity_ids.end());
  const auto has_metadata = [&](core::EntityId id) { return composition.get_layer(id) != nullptr; };
  for (core::EntityId id : targets) {
    if (!has_metadata(id)) return command_error("Nudge target does not exist");
  }
  const double t = composition.current_time;
  const core::CompositionContext ctx(composition, t);
  std::vector<CommandPtr> edits;
  for (core::EntityId layer : targets) {
    std::set<core::EntityId> seen{layer};
    bool skip = false;
    for (auto up = composition.get_parent(layer); up; up = composition.get_parent(*up)) {
      if (!seen.insert(*up).second) return command_error("Cyclic nudge parent hierarchy");
      if (!has_metadata(*up)) return command_error("Nudge parent does not exist");
      if (targets.contains(*up)) skip = true;
    }
    if (skip) continue;
    std::array<double, 2> local{dx, dy};
    if (const auto parent = composition.get_parent(layer)) {
      const auto solved =
          parent_space_delta(composition.compute_global_matrix_at(*parent, t), dx, dy);
      if (!solved) return command_error("Cannot nudge through a singular parent transform");
      local = *solved;
    }
    static constexpr std::array<const char*, 2> kPaths = {"LayerTransform.position_x",
                                                          "LayerTransform.position_y"};
    for (std::size_t axis = 0; axis < 2; ++axis) {
      const float delta = static_cast<float>(local[axis]);
      if (delta == 0.0f) continue;
      const float value = composition.evaluate_at_ctx(ctx, layer, kPaths[axis], t);
      const float moved = value + delta;
      if (!std::isfinite(value) || !std::isfinite(moved)) {
        return command_error("Nudge position must be finite");
      }
      edits.push_back(
          std::make_unique<SetPropertyCommand>(layer, kPaths[axis], core::float_value(moved)));
    }
  }
  nudge_time = t;
  group.emplace("Nudge Layers", std::move(edits));
  return group->execute(composition);
}

CommandResult NudgeLayersCommand::undo(core::Composition& composition) {
  if (!group) return {};
  return undo_commands_atomically(group->commands, composition);
}

bool NudgeLayersCommand::is_noop() const { return group && group->is_noop(); }

bool NudgeLayersCommand::can_merge_with(const Command& later) const {
  const auto* other = command_as<NudgeLayersCommand>(later);
  return other != nullptr && other->dx == dx && other->dy == dy &&
         other->nudge_time == nudge_time && other->entity_ids == entity_ids && group &&
         other->group && group->can_merge_with(*other->group);
}

void NudgeLayersCommand::merge_with(CommandPtr later) {
  auto* other = dynamic_cast<NudgeLayersCommand*>(later.get());
  if (other == nullptr || !group || !other->group) return;
  group->merge_with(std::make_unique<CommandGroup>(std::move(*other->group)));
}

}  // namespace quorble::command
