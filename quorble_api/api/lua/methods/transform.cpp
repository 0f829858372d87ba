#include "api/lua/methods/transform.h"

#include <cmath>
#include <memory>
#include <utility>

#include "api/lua/methods/support.h"
#include "command/actions/layer_value.h"

namespace quorble::api::lua::methods::transform {

namespace {

// A channel given as NaN or an infinity keeps its value.
void assign_finite(float& channel, double value) {
  const auto narrowed = static_cast<float>(value);
  if (std::isfinite(narrowed)) channel = narrowed;
}

template <class Change>
MethodOutcome edit_transform(session::Application& app, const Args& args, Change change) {
  auto entity = resolve_entity_id(app, arg_u64(args[0]));
  if (!entity) return tl::unexpected(std::move(entity.error()));
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  core::Transform transform = (*composition)->get_transform_raw(*entity).value_or(core::Transform{});
  change(transform);
  // Undo of a command that created the layer's transform takes it away again.
  auto ran = execute_command(app, std::make_unique<command::SetTransformCommand>(*entity, std::move(transform)));
  if (!ran) return tl::unexpected(std::move(ran.error()));
  return MethodResult{};
}

}  // namespace

MethodOutcome set_position(session::Application& app, const Args& args) {
  return edit_transform(app, args, [&](core::Transform& transform) {
    assign_finite(transform.position_x, arg_number(args[1]));
    assign_finite(transform.position_y, arg_number(args[2]));
  });
}

MethodOutcome set_rotation(session::Application& app, const Args& args) {
  return edit_transform(app, args, [&](core::Transform& transform) {
    const float degrees = static_cast<float>(arg_number(args[1]));
    if (std::isfinite(degrees)) transform.rotation_radians = degrees * 0.017453292f;
  });
}

MethodOutcome set_scale(session::Application& app, const Args& args) {
  return edit_transform(app, args, [&](core::Transform& transform) {
    assign_finite(transform.scale_x, arg_number(args[1]));
    assign_finite(transform.scale_y, arg_number(args[2]));
  });
}

}  // namespace quorble::api::lua::methods::transform
