#pragma once

// The effect group: effects added by kind or by name, and the effect part
// of a layer's stack listed, removed, toggled, reordered and cleared, with
// motion blur and direct masks.

#include <cstdint>
#include <optional>
#include <string_view>

#include "api/lua/methods/method_types.h"
#include "core/components/effect/effect.h"

namespace quorble::api::lua::methods::effect {

// The kind a script names: exactly by id, type name or alias first, then
// loosely ("Drop Shadow", "drop-shadow") in catalogue order.
std::optional<core::EffectKind> resolve_effect_kind(std::string_view name);

// Adds the effect to the layer as one undoable edit, before its motion blur.
tl::expected<void, MethodError> add_effect_by_id(session::Application& app, std::uint64_t layer,
                                                 core::Effect effect);

MethodOutcome add_effect_blur(session::Application& app, const Args& args);
MethodOutcome add_effect_lens_distortion(session::Application& app, const Args& args);
MethodOutcome add_effect_brightness_contrast(session::Application& app, const Args& args);
MethodOutcome add_effect_hue_saturation(session::Application& app, const Args& args);
MethodOutcome add_effect_glow(session::Application& app, const Args& args);
MethodOutcome add_effect_drop_shadow(session::Application& app, const Args& args);
MethodOutcome add_effect_invert(session::Application& app, const Args& args);
MethodOutcome add_effect_vignette(session::Application& app, const Args& args);
MethodOutcome add_effect_fractal_noise(session::Application& app, const Args& args);
MethodOutcome add_effect_fill(session::Application& app, const Args& args);
MethodOutcome add_effect_stroke(session::Application& app, const Args& args);
MethodOutcome add_effect_threshold(session::Application& app, const Args& args);
MethodOutcome add_effect_posterize(session::Application& app, const Args& args);
MethodOutcome add_effect_mosaic(session::Application& app, const Args& args);
MethodOutcome clear_effects(session::Application& app, const Args& args);
MethodOutcome add_effect(session::Application& app, const Args& args);
MethodOutcome add_effect_echo(session::Application& app, const Args& args);
MethodOutcome get_available_effects(session::Application& app, const Args& args);
MethodOutcome list_effects(session::Application& app, const Args& args);
MethodOutcome remove_effect(session::Application& app, const Args& args);
MethodOutcome set_effect_enabled(session::Application& app, const Args& args);
MethodOutcome reorder_effect(session::Application& app, const Args& args);
MethodOutcome add_motion_blur(session::Application& app, const Args& args);
MethodOutcome add_direct_mask(session::Application& app, const Args& args);
MethodOutcome remove_component(session::Application& app, const Args& args);

}  // namespace quorble::api::lua::methods::effect
