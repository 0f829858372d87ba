#include "api/lua/methods/effect.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/component_descriptors/catalogue.h"
#include "api/lua/methods/support.h"
#include "command/actions/effect.h"
#include "command/actions/layer_value.h"
#include "core/components/effect/impls/color.h"
#include "core/components/effect/impls/distort.h"
#include "core/components/effect/impls/generate.h"
#include "core/components/effect/impls/stylize.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/layer_component.h"
#include "core/components/motion_blur.h"

namespace quorble::api::lua::methods::effect {

namespace {

// Hyphens, underscores and spaces dropped, ASCII capitals lowered.
std::string loose(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '-' || c == '_' || c == ' ') continue;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

MethodOutcome done(tl::expected<void, MethodError> outcome) {
  if (!outcome) return tl::unexpected(std::move(outcome.error()));
  return MethodResult{};
}

MethodOutcome run(session::Application& app, command::CommandPtr command) {
  return done(execute_command(app, std::move(command)));
}

// The arguments from position `first` on, all of which must be finite.
tl::expected<void, MethodError> require_finite(const Args& args, std::size_t first, std::size_t count) {
  for (std::size_t i = first; i < first + count; ++i) {
    if (!std::isfinite(static_cast<float>(arg_number(args[i])))) {
      return tl::unexpected(runtime_error("effect values must be finite numbers"));
    }
  }
  return {};
}

float number(const Args& args, std::size_t index) { return static_cast<float>(arg_number(args[index])); }

core::ColorValue colour(const Args& args, std::size_t first) {
  return core::ColorValue::make_solid(
      core::Color{number(args, first), number(args, first + 1), number(args, first + 2), number(args, first + 3)});
}

// A typed method: `count` numbers after the layer handle, then the record.
template <class Build>
MethodOutcome add_typed(session::Application& app, const Args& args, std::size_t count, Build build) {
  if (auto finite = require_finite(args, 1, count); !finite) return tl::unexpected(std::move(finite.error()));
  return done(add_effect_by_id(app, arg_u64(args[0]), core::Effect(build())));
}

// The stored effects and direct masks of the layer, in stack order.
tl::expected<std::vector<core::Effect>, MethodError> effect_list(session::Application& app, core::EntityId layer) {
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  const core::ComponentStack* stack = (*composition)->entity_manager.store.stack(layer);
  if (stack == nullptr) return std::vector<core::Effect>();
  return core::get_processing_effects(*stack);
}

}  // namespace

std::optional<core::EffectKind> resolve_effect_kind(std::string_view name) {
  if (const auto* descriptor = component_descriptors::effect_descriptor(name)) {
    return core::find_effect_kind(descriptor->type_name);
  }
  const std::string wanted = loose(name);
  const auto catalogue = core::effect_catalogue();
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    if (loose(catalogue[i].type_name) == wanted) return static_cast<core::EffectKind>(i);
  }
  return std::nullopt;
}

tl::expected<void, MethodError> add_effect_by_id(session::Application& app, std::uint64_t layer,
                                                 core::Effect effect) {
  auto entity = resolve_entity_id(app, layer);
  if (!entity) return tl::unexpected(std::move(entity.error()));
  return execute_command(app, std::make_unique<command::AddEffectCommand>(*entity, std::move(effect)));
}

MethodOutcome add_effect_blur(session::Application& app, const Args& args) {
  return add_typed(app, args, 1, [&] {
    core::BlurEffect e;
    e.radius.set_base(number(args, 1));
    return e;
  });
}

MethodOutcome add_effect_lens_distortion(session::Application& app, const Args& args) {
  return add_typed(app, args, 3, [&] {
    core::LensDistortionEffect e;
    e.strength.set_base(number(args, 1));
    e.center_x.set_base(number(args, 2));
    e.center_y.set_base(number(args, 3));
    return e;
  });
}

MethodOutcome add_effect_brightness_contrast(session::Application& app, const Args& args) {
  return add_typed(app, args, 2, [&] {
    core::BrightnessContrastEffect e;
    e.brightness.set_base(number(args, 1));
    e.contrast.set_base(number(args, 2));
    return e;
  });
}

MethodOutcome add_effect_hue_saturation(session::Application& app, const Args& args) {
  return add_typed(app, args, 3, [&] {
    core::HueSaturationEffect e;
    e.hue.set_base(number(args, 1));
    e.saturation.set_base(number(args, 2));
    e.lightness.set_base(number(args, 3));
    return e;
  });
}

MethodOutcome add_effect_glow(session::Application& app, const Args& args) {
  return add_typed(app, args, 7, [&] {
    core::GlowEffect e;
    e.intensity.set_base(number(args, 1));
    e.radius.set_base(number(args, 2));
    e.threshold.set_base(number(args, 3));
    e.color.set_base(colour(args, 4));
    return e;
  });
}

MethodOutcome add_effect_drop_shadow(session::Application& app, const Args& args) {
  return add_typed(app, args, 8, [&] {
    core::DropShadowEffect e;
    e.offset_x.set_base(number(args, 1));
    e.offset_y.set_base(number(args, 2));
    e.blur_radius.set_base(number(args, 3));
    e.shadow_color.set_base(colour(args, 4));
    e.shadow_opacity.set_base(number(args, 8));
    return e;
  });
}

MethodOutcome add_effect_invert(session::Application& app, const Args& args) {
  return add_typed(app, args, 1, [&] {
    core::InvertEffect e;
    e.strength.set_base(number(args, 1));
    return e;
  });
}

MethodOutcome add_effect_vignette(session::Application& app, const Args& args) {
  return add_typed(app, args, 2, [&] {
    core::VignetteEffect e;
    e.intensity.set_base(number(args, 1));
    e.smoothness.set_base(number(args, 2));
    return e;
  });
}

MethodOutcome add_effect_fractal_noise(session::Application& app, const Args& args) {
  // args[2] is the octave count, already a whole number.
  for (const std::size_t i : {1u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    if (auto finite = require_finite(args, i, 1); !finite) return tl::unexpected(std::move(finite.error()));
  }
  core::FractalNoiseEffect e;
  const float scale = number(args, 1);
  e.fractal_scale.set_base(core::Vec2{scale, scale});
  e.octaves.set_base(static_cast<std::uint32_t>(arg_u64(args[2])));
  e.persistence.set_base(number(args, 3));
  e.lacunarity.set_base(number(args, 4));
  e.offset.set_base(core::Vec2{number(args, 5), number(args, 6)});
  e.brightness.set_base(number(args, 7));
  e.contrast.set_base(number(args, 8));
  e.evolution_speed.set_base(0.0f);
  return done(add_effect_by_id(app, arg_u64(args[0]), core::Effect(std::move(e))));
}

MethodOutcome add_effect_fill(session::Application& app, const Args& args) {
  return add_typed(app, args, 6, [&] {
    core::FillEffect e;
    e.fill_color.set_base(colour(args, 1));
    e.fill_opacity.set_base(number(args, 5));
    e.blend_mode.set_base(number(args, 6));
    return e;
  });
}

MethodOutcome add_effect_stroke(session::Application& app, const Args& args) {
  return add_typed(app, args, 6, [&] {
    core::StrokeEffect e;
    e.stroke_color.set_base(colour(args, 1));
    e.stroke_width.set_base(number(args, 5));
    e.stroke_opacity.set_base(number(args, 6));
    return e;
  });
}

MethodOutcome add_effect_threshold(session::Application& app, const Args& args) {
  return add_typed(app, args, 9, [&] {
    core::ThresholdEffect e;
    e.threshold.set_base(number(args, 1));
    e.low_color.set_base(colour(args, 2));
    e.high_color.set_base(colour(args, 6));
    return e;
  });
}

MethodOutcome add_effect_posterize(session::Application& app, const Args& args) {
  core::PosterizeEffect e;
  e.levels.set_base(static_cast<std::uint32_t>(arg_u64(args[1])));
  return done(add_effect_by_id(app, arg_u64(args[0]), core::Effect(std::move(e))));
}

MethodOutcome add_effect_mosaic(session::Application& app, const Args& args) {
  return add_typed(app, args, 1, [&] {
    core::MosaicEffect e;
    e.block_size.set_base(core::Vec2{number(args, 1), number(args, 1)});
    return e;
  });
}

MethodOutcome add_effect_echo(session::Application& app, const Args& args) {
  return add_typed(app, args, 4, [&] {
    core::EchoEffect e;
    e.echo_frames.set_base(number(args, 1));
    e.number_of_echoes.set_base(number(args, 2));
    e.decay.set_base(number(args, 3));
    e.size_decay.set_base(number(args, 4));
    return e;
  });
}

MethodOutcome clear_effects(session::Application& app, const Args& args) {
  auto entity = resolve_entity_id(app, arg_u64(args[0]));
  if (!entity) return tl::unexpected(std::move(entity.error()));
  return run(app, std::make_unique<command::SetEffectsCommand>(*entity, std::vector<core::Effect>()));
}

MethodOutcome add_effect(session::Application& app, const Args& args) {
  const ScriptValue& parameters = arg_value(args[2]);
  if (parameters.failure) return tl::unexpected(runtime_error(*parameters.failure));
  const std::string& name = arg_text(args[1]);
  const std::optional<core::EffectKind> kind = resolve_effect_kind(name);
  if (!kind) return tl::unexpected(runtime_error(fmt::format("Unknown effect '{}'", name)));
  const std::string_view type_name = core::effect_static_data(*kind).type_name;
  nlohmann::json tagged = nlohmann::json::object();
  tagged[std::string(type_name)] = without_non_finite(parameters.value);
  auto effect = core::Effect::from_json(tagged);
  if (!effect) {
    return tl::unexpected(runtime_error(
        fmt::format("Failed to parse effect '{}' parameters: {}", type_name, effect.error().text())));
  }
  return done(add_effect_by_id(app, arg_u64(args[0]), std::move(*effect)));
}

MethodOutcome get_available_effects(session::Application&, const Args&) {
  std::vector<std::string> names;
  for (const auto& descriptor : component_descriptors::all_effect_descriptors()) {
    if (descriptor.addable) names.emplace_back(descriptor.type_name);
  }
  return MethodResult{std::move(names)};
}

MethodOutcome list_effects(session::Application& app, const Args& args) {
  auto entity = resolve_entity_id(app, arg_u64(args[0]));
  if (!entity) return tl::unexpected(std::move(entity.error()));
  auto effects = effect_list(app, *entity);
  if (!effects) return tl::unexpected(std::move(effects.error()));
  nlohmann::json list = nlohmann::json::array();
  std::uint64_t index = 0;
  for (const core::Effect& effect : *effects) {
    list.push_back({{"index", ++index},
                    {"type", std::string(effect.static_data().id)},
                    {"enabled", effect.is_enabled().base()}});
  }
  return MethodResult{std::move(list)};
}

MethodOutcome remove_effect(session::Application& app, const Args& args) {
  auto entity = resolve_entity_id(app, arg_u64(args[0]));
  if (!entity) return tl::unexpected(std::move(entity.error()));
  const std::uint64_t index = arg_u64(args[1]);
  if (index == 0) return tl::unexpected(runtime_error("effect index is 1-based"));
  auto effects = effect_list(app, *entity);
  if (!effects) return tl::unexpected(std::move(effects.error()));
  if (index > effects->size()) {
    return tl::unexpected(
        runtime_error(fmt::format("effect index {} exceeds effect count {}", index, effects->size())));
  }
  return run(app, std::make_unique<command::RemoveEffectCommand>(*entity, index - 1));
}

MethodOutcome set_effect_enabled(session::Application& app, const Args& args) {
  auto entity = resolve_entity_id(app, arg_u64(args[0]));
  if (!entity) return tl::unexpected(std::move(entity.error()));
  const std::uint64_t index = arg_u64(args[1]);
  if (index == 0) return tl::unexpected(runtime_error("effect index is 1-based"));
  auto effects = effect_list(app, *entity);
  if (!effects) return tl::unexpected(std::move(effects.error()));
  if (index > effects->size()) return tl::unexpected(runtime_error(fmt::format("effect index {} not found", index)));
  (*effects)[index - 1].is_enabled().set_base(arg_flag(args[2]));
  return run(app, std::make_unique<command::SetEffectsCommand>(*entity, std::move(*effects)));
}

MethodOutcome reorder_effect(session::Application& app, const Args& args) {
  auto entity = resolve_entity_id(app, arg_u64(args[0]));
  if (!entity) return tl::unexpected(std::move(entity.error()));
  const std::uint64_t from = arg_u64(args[1]);
  const std::uint64_t to = arg_u64(args[2]);
  if (from == 0 || to == 0) return tl::unexpected(runtime_error("effect indexes are 1-based"));
  auto effects = effect_list(app, *entity);
  if (!effects) return tl::unexpected(std::move(effects.error()));
  if (from > effects->size() || to > effects->size()) {
    return tl::unexpected(runtime_error("effect index exceeds effect count"));
  }
  core::Effect moved = std::move((*effects)[from - 1]);
  effects->erase(effects->begin() + static_cast<std::ptrdiff_t>(from - 1));
  effects->insert(effects->begin() + static_cast<std::ptrdiff_t>(to - 1), std::move(moved));
  return run(app, std::make_unique<command::SetEffectsCommand>(*entity, std::move(*effects)));
}

MethodOutcome add_motion_blur(session::Application& app, const Args& args) {
  auto entity = resolve_entity_id(app, arg_u64(args[0]));
  if (!entity) return tl::unexpected(std::move(entity.error()));
  core::MotionBlurComponent motion_blur;
  motion_blur.samples.set_base(16u);
  motion_blur.shutter_angle.set_base(180.0f);
  // Its undo puts back the layer's stack and settings as they were, so the
  // motion-blur fields the layer reports come back too.
  return run(app, std::make_unique<command::SetMotionBlurComponentCommand>(*entity, std::move(motion_blur)));
}

MethodOutcome add_direct_mask(session::Application& app, const Args& args) {
  return done(add_effect_by_id(app, arg_u64(args[0]), core::Effect(core::DirectMaskEffect{})));
}

MethodOutcome remove_component(session::Application& app, const Args& args) {
  auto entity = resolve_entity_id(app, arg_u64(args[0]));
  if (!entity) return tl::unexpected(std::move(entity.error()));
  const std::string& kind = arg_text(args[1]);
  const std::string wanted = loose(kind);
  std::uint8_t code = 0;
  if (wanted == loose("direct_mask")) code = static_cast<std::uint8_t>(core::LayerComponentKind::DirectMask);
  else if (wanted == loose("motion_blur")) code = static_cast<std::uint8_t>(core::LayerComponentKind::MotionBlur);
  else return tl::unexpected(runtime_error(fmt::format("component '{}' cannot be removed by type", kind)));
  return run(app, std::make_unique<command::RemoveComponentCommand>(*entity, code));
}

}  // namespace quorble::api::lua::methods::effect
