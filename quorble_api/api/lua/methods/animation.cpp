#include "api/lua/methods/animation.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/lua/methods/support.h"
#include "command/actions/expression.h"
#include "command/actions/keyframe.h"
#include "core/property/interpolation.h"

namespace quorble::api::lua::methods::animation {

namespace {

const char* interpolation_name(core::InterpolationType type) {
  switch (type) {
    case core::InterpolationType::Linear: return "linear";
    case core::InterpolationType::Bezier: return "bezier";
    case core::InterpolationType::Hold: break;
  }
  return "step";
}

// The layer and the canonical path, in that order of checks.
tl::expected<ResolvedPropertyTarget, MethodError> target(session::Application& app, const Args& args) {
  auto entity = resolve_entity_id(app, arg_u64(args[0]));
  if (!entity) return tl::unexpected(std::move(entity.error()));
  return resolve_property_path(app, *entity, arg_text(args[1]));
}

MethodOutcome run(session::Application& app, command::CommandPtr command) {
  auto ran = execute_command(app, std::move(command));
  if (!ran) return tl::unexpected(std::move(ran.error()));
  return MethodResult{};
}

nlohmann::json pair(core::Vec2 value) {
  return nlohmann::json::array({static_cast<double>(value.x), static_cast<double>(value.y)});
}

}  // namespace

MethodOutcome list_keyframes(session::Application& app, const Args& args) {
  auto resolved = target(app, args);
  if (!resolved) return tl::unexpected(std::move(resolved.error()));
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  nlohmann::json list = nlohmann::json::array();
  if (auto keyframes = (*composition)->get_keyframes(resolved->entity, resolved->path)) {
    for (const core::Keyframe& keyframe : *keyframes) {
      list.push_back({{"time", keyframe.time},
                      {"value", static_cast<double>(keyframe.value)},
                      {"ease_in", pair(keyframe.ease_in)},
                      {"ease_out", pair(keyframe.ease_out)},
                      {"interpolation", interpolation_name(keyframe.interpolation)}});
    }
  }
  return MethodResult{std::move(list)};
}

MethodOutcome add_keyframe(session::Application& app, const Args& args) {
  auto resolved = target(app, args);
  if (!resolved) return tl::unexpected(std::move(resolved.error()));
  const double time = arg_number(args[2]);
  const auto value = static_cast<float>(arg_number(args[3]));
  if (!std::isfinite(time)) return tl::unexpected(runtime_error("keyframe time must be finite"));
  if (!std::isfinite(value)) return tl::unexpected(runtime_error("keyframe value must be finite"));
  core::Keyframe keyframe;
  keyframe.time = time;
  keyframe.value = value;
  keyframe.ease_in = core::Vec2{1.0f, 1.0f};
  keyframe.ease_out = core::Vec2{0.0f, 0.0f};
  keyframe.interpolation = core::InterpolationType::Linear;
  return run(app, std::make_unique<command::AddKeyframeCommand>(resolved->entity, std::move(resolved->path),
                                                                keyframe));
}

MethodOutcome set_expression(session::Application& app, const Args& args) {
  auto resolved = target(app, args);
  if (!resolved) return tl::unexpected(std::move(resolved.error()));
  return run(app, std::make_unique<command::SetExpressionCommand>(resolved->entity, std::move(resolved->path),
                                                                  arg_text(args[2])));
}

MethodOutcome get_expression(session::Application& app, const Args& args) {
  auto resolved = target(app, args);
  if (!resolved) return tl::unexpected(std::move(resolved.error()));
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  return MethodResult{(*composition)->get_expression(resolved->entity, resolved->path)};
}

MethodOutcome remove_expression(session::Application& app, const Args& args) {
  auto resolved = target(app, args);
  if (!resolved) return tl::unexpected(std::move(resolved.error()));
  return run(app,
             std::make_unique<command::RemoveExpressionCommand>(resolved->entity, std::move(resolved->path)));
}

MethodOutcome set_keyframe_easing(session::Application& app, const Args& args) {
  auto resolved = target(app, args);
  if (!resolved) return tl::unexpected(std::move(resolved.error()));
  const double time = arg_number(args[2]);
  const auto ease = [&](const Arg& arg) -> tl::expected<std::optional<core::Vec2>, MethodError> {
    if (!arg_given(arg)) return std::optional<core::Vec2>();
    const auto& values = std::get<std::vector<double>>(arg);
    if (values.size() != 2) {
      return tl::unexpected(runtime_error("ease_in and ease_out must contain two numbers"));
    }
    const core::Vec2 handle{static_cast<float>(values[0]), static_cast<float>(values[1])};
    if (!std::isfinite(handle.x) || !std::isfinite(handle.y)) {
      return tl::unexpected(runtime_error("ease_in and ease_out must contain finite numbers"));
    }
    return std::optional<core::Vec2>(handle);
  };
  auto ease_in = ease(args[3]);
  if (!ease_in) return tl::unexpected(std::move(ease_in.error()));
  auto ease_out = ease(args[4]);
  if (!ease_out) return tl::unexpected(std::move(ease_out.error()));
  std::optional<core::InterpolationType> interpolation;
  if (arg_given(args[5])) {
    std::string name = arg_text(args[5]);
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (name == "step" || name == "hold") interpolation = core::InterpolationType::Hold;
    else if (name == "linear") interpolation = core::InterpolationType::Linear;
    else if (name == "bezier") interpolation = core::InterpolationType::Bezier;
    else return tl::unexpected(runtime_error(fmt::format("unknown interpolation '{}'", arg_text(args[5]))));
  }
  if (!std::isfinite(time)) return tl::unexpected(runtime_error("keyframe time must be finite"));
  auto command = std::make_unique<command::UpdateKeyframeEasingCommand>(resolved->entity,
                                                                        std::move(resolved->path), time);
  command->ease_in = *ease_in;
  command->ease_out = *ease_out;
  command->interpolation = interpolation;
  command->keep_interpolation = !interpolation.has_value();
  return run(app, std::move(command));
}

MethodOutcome remove_keyframe(session::Application& app, const Args& args) {
  auto resolved = target(app, args);
  if (!resolved) return tl::unexpected(std::move(resolved.error()));
  return run(app, std::make_unique<command::RemoveKeyframeCommand>(resolved->entity, std::move(resolved->path),
                                                                   arg_number(args[2])));
}

}  // namespace quorble::api::lua::methods::animation
