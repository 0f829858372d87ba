#include "core/systems/property/expression/context_reads.h"

#include <string>

#include "core/components/effect/effect.h"
#include "core/components/layer_component.h"
#include "core/composition/component_scan.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/property/address.h"
#include "core/property/vec3_property.h"
#include "core/systems/property/evaluate_at.h"
#include "core/systems/property/expression/parse.h"

namespace quorble::core::expression {
namespace {

const ComponentStack* stack_of(const EvaluationContext& ctx, EntityId layer) {
  const Composition* composition = composition_of(ctx);
  if (composition == nullptr) return nullptr;
  return composition->entity_manager.store.stack(layer);
}

// A Transform effect of the effect list knows its fields as "Transform.x";
// expressions name them "Transform(effect).x".
std::string local_name(const LayerComponent& c, std::string_view field) {
  if (c.effect() != nullptr && field.starts_with("Transform(effect).")) {
    return c.effect()->normalize_property_name(field);
  }
  return std::string(field);
}

// Offers each component the name resolves for, in stack order, to `view`;
// the first that serves ends the scan. With `as_written`, when none served,
// every component is asked once more with the name itself.
template <class View>
bool view_first(const EvaluationContext& ctx, EntityId layer, std::string_view name, bool as_written,
                View&& view) {
  const ComponentStack* stack = stack_of(ctx, layer);
  if (stack == nullptr) return false;
  const bool found = scan_component_stack(*stack, name,
                                          [&](const LayerComponent& c, std::string_view field) {
                                            return view(c, local_name(c, field));
                                          })
                         .has_value();
  if (found || !as_written) return found;
  for (const LayerComponent& c : *stack) {
    if (view(c, local_name(c, name))) return true;
  }
  return false;
}

float channel_of(const Color& c, char letter) {
  switch (letter) {
    case 'g': return c.g;
    case 'b': return c.b;
    case 'a': return c.a;
    default: return c.r;
  }
}

// A colour or 2-D channel named "<property>.c" / "<property>_c".
bool view_channel_fallback(const EvaluationContext& ctx, EntityId layer, std::string_view name,
                           FunctionRef<void(FloatTrackReader)> fn) {
  if (name.size() < 3) return false;
  const char sep = name[name.size() - 2];
  const char letter = name.back();
  if (sep != '.' && sep != '_') return false;
  const std::string_view base = name.substr(0, name.size() - 2);
  if (letter == 'r' || letter == 'g' || letter == 'b' || letter == 'a') {
    bool served = false;
    view_first(ctx, layer, base, false, [&](const LayerComponent& c, std::string_view field) {
      if (c.view_property_color(field, [&](const Property<Color>& p) {
            fn([&](double t) { return channel_of(p.evaluate(t), letter); });
          })) {
        return served = true;
      }
      return served = c.view_property_color_value(field, [&](const Property<ColorValue>& p) {
        fn([&](double t) {
          const ColorValue v = p.evaluate(t);
          return channel_of(v.style == ColorStyle::Solid ? v.solid : v.gradient_start, letter);
        });
      });
    });
    return served;
  }
  if (letter == 'x' || letter == 'y') {
    return view_first(ctx, layer, base, false, [&](const LayerComponent& c, std::string_view field) {
      return c.view_property_vec2(field, [&](const Property<Vec2>& p) {
        fn([&](double t) {
          const Vec2 v = p.evaluate(t);
          return letter == 'y' ? v.y : v.x;
        });
      });
    });
  }
  return false;
}

// The keyframed value of a 3-D vector: per axis from its own track when
// split, else the combined track along its motion path.
Vec3 context_reads_keyframed(const Vec3Property& p, double t) {
  if (!p.is_split()) return p.evaluate_combined_spatial(t);
  Vec3 v = p.combined().base();
  constexpr Axis kAxes[3] = {Axis::X, Axis::Y, Axis::Z};
  for (Axis axis : kAxes) {
    if (const auto& track = p.split_track(axis)) Vec3Property::set_component(v, axis, track->evaluate(t));
  }
  return v;
}

}  // namespace

const Composition* composition_of(const EvaluationContext& ctx) {
  const auto* cc = dynamic_cast<const CompositionContext*>(&ctx);
  return cc == nullptr ? nullptr : &cc->composition();
}

std::optional<EntityId> find_entity_by_name_at(const EvaluationContext& ctx, std::string_view name,
                                               double time) {
  const Composition* composition = composition_of(ctx);
  if (composition == nullptr) return std::nullopt;
  return composition->find_entity_by_name_at(name, time);
}

std::size_t layer_count(const EvaluationContext& ctx) {
  const Composition* composition = composition_of(ctx);
  return composition == nullptr ? 0 : composition->scene_graph.layer_order.size();
}

std::optional<EntityId> layer_at_order_index(const EvaluationContext& ctx, std::size_t index) {
  const Composition* composition = composition_of(ctx);
  if (composition == nullptr || index >= composition->scene_graph.layer_order.size()) return std::nullopt;
  return composition->scene_graph.layer_order[index];
}

std::optional<std::size_t> entity_layer_order_index(const EvaluationContext& ctx, EntityId layer) {
  const Composition* composition = composition_of(ctx);
  if (composition == nullptr) return std::nullopt;
  return composition->get_layer_index(layer);
}

std::optional<EntityId> find_entity_by_relative_index(const EvaluationContext& ctx, EntityId layer,
                                                      std::int64_t offset) {
  const auto own = entity_layer_order_index(ctx, layer);
  if (!own) return std::nullopt;
  const auto position = static_cast<std::int64_t>(*own);
  const auto count = static_cast<std::int64_t>(layer_count(ctx));
  // Compared without forming position + offset, which could overflow.
  const bool inside = offset < 0 ? offset >= -position : offset < count - position;
  if (!inside) return std::nullopt;
  return layer_at_order_index(ctx, static_cast<std::size_t>(position + offset));
}

// The float view of the first component claiming the name: `fn` receives
// the property (float, bool or u32) and its conversion to a number.
template <class Fn>
bool walk_float_view(const EvaluationContext& ctx, EntityId layer, std::string_view name, Fn&& fn) {
  return view_first(ctx, layer, name, false, [&](const LayerComponent& c, std::string_view field) {
    const auto metadata = c.get_property_metadata(field);
    if (!metadata) return false;
    switch (metadata->value_type) {
      case PropertyValueType::Float:
        c.view_property_f32(field, [&](const Property<float>& p) { fn(p, [](float v) { return v; }); });
        break;
      case PropertyValueType::Bool:
        c.view_property_bool(field, [&](const Property<bool>& p) { fn(p, [](bool v) { return v ? 1.0f : 0.0f; }); });
        break;
      case PropertyValueType::Enum:
        c.view_property_u32(field, [&](const Property<std::uint32_t>& p) {
          fn(p, [](std::uint32_t v) { return static_cast<float>(v); });
        });
        break;
      default: break;
    }
    return true;
  });
}

bool view_float_property(const EvaluationContext& ctx, EntityId layer, std::string_view name,
                         FunctionRef<void(FloatTrackReader)> fn) {
  const bool claimed = walk_float_view(ctx, layer, name, [&](const auto& p, auto convert) {
    fn([&](double t) { return convert(p.evaluate(t)); });
  });
  if (claimed) return true;
  view_channel_fallback(ctx, layer, name, fn);
  return false;
}

std::vector<double> keyframe_times(const EvaluationContext& ctx, EntityId layer, std::string_view name) {
  std::vector<double> times;
  walk_float_view(ctx, layer, name, [&](const auto& p, auto) {
    for (const auto& k : p.keyframes()) times.push_back(k.time);
  });
  return times;
}

FloatProbe probe_float_property(const EvaluationContext& ctx, EntityId layer, std::string_view name) {
  FloatProbe probe;
  probe.claimed = view_float_property(ctx, layer, name, [&](FloatTrackReader) { probe.found = true; });
  return probe;
}

bool has_color_property(const EvaluationContext& ctx, EntityId layer, std::string_view name) {
  return view_first(ctx, layer, name, true, [&](const LayerComponent& c, std::string_view field) {
    return c.view_property_color(field, [](const Property<Color>&) {});
  });
}

bool has_color_value_property(const EvaluationContext& ctx, EntityId layer, std::string_view name) {
  return view_first(ctx, layer, name, true, [&](const LayerComponent& c, std::string_view field) {
    return c.view_property_color_value(field, [](const Property<ColorValue>&) {});
  });
}

bool has_vec2_property(const EvaluationContext& ctx, EntityId layer, std::string_view name) {
  return view_first(ctx, layer, name, true, [&](const LayerComponent& c, std::string_view field) {
    return c.view_property_vec2(field, [](const Property<Vec2>&) {});
  });
}

bool has_string_property(const EvaluationContext& ctx, EntityId layer, std::string_view name) {
  return view_first(ctx, layer, name, false, [&](const LayerComponent& c, std::string_view field) {
    const auto metadata = c.get_property_metadata(field);
    if (!metadata || metadata->value_type != PropertyValueType::String) return false;
    return c.view_property_string(field, [](const Property<std::string>&) {});
  });
}

bool has_vec3_property(const EvaluationContext& ctx, EntityId layer, std::string_view name) {
  return keyframed_vec3_at(ctx, layer, name, 0.0).has_value();
}

std::optional<std::array<float, 3>> keyframed_vec3_at(const EvaluationContext& ctx, EntityId layer,
                                                      std::string_view name, double time) {
  std::optional<std::array<float, 3>> out;
  auto view = [&](const LayerComponent& c, std::string_view field) {
    if (c.kind() != LayerComponentKind::LayerTransform &&
        !(c.effect() != nullptr && c.effect()->kind() == EffectKind::Transform)) {
      return false;
    }
    return c.view_property_vec3(field, [&](const Vec3Property& p) {
      const Vec3 v = context_reads_keyframed(p, time);
      out = std::array{v.x, v.y, v.z};
    });
  };
  view_first(ctx, layer, name, true, view);
  return out;
}

std::optional<std::array<float, 2>> keyframed_vec2_at(const EvaluationContext& ctx, EntityId layer,
                                                      std::string_view name, double time) {
  std::optional<std::array<float, 2>> out;
  view_first(ctx, layer, name, true, [&](const LayerComponent& c, std::string_view field) {
    return c.view_property_vec2(field, [&](const Property<Vec2>& p) {
      const Vec2 v = p.evaluate(time);
      out = std::array{v.x, v.y};
    });
  });
  return out;
}

std::optional<std::array<float, 4>> keyframed_color_at(const EvaluationContext& ctx, EntityId layer,
                                                       std::string_view name, double time) {
  std::optional<std::array<float, 4>> out;
  view_first(ctx, layer, name, true, [&](const LayerComponent& c, std::string_view field) {
    return c.view_property_color(field, [&](const Property<Color>& p) {
      const Color v = p.evaluate(time);
      out = std::array{v.r, v.g, v.b, v.a};
    });
  });
  return out;
}

std::optional<ColorValue> keyframed_color_value_at(const EvaluationContext& ctx, EntityId layer,
                                                   std::string_view name, double time) {
  std::optional<ColorValue> out;
  view_first(ctx, layer, name, true, [&](const LayerComponent& c, std::string_view field) {
    return c.view_property_color_value(field, [&](const Property<ColorValue>& p) { out = p.evaluate(time); });
  });
  return out;
}

float evaluate_f32_at_name(const EvaluationContext& ctx, EntityId layer, std::string_view name,
                           double time) {
  PropertyTarget target{layer, require_property_address(layer, name, std::nullopt)};
  return Evaluable<float>::evaluate(ctx, target, time);
}

std::string evaluate_text_at_name(const EvaluationContext& ctx, EntityId layer, std::string_view name,
                                  double time) {
  PropertyTarget target{layer, require_property_address(layer, name, std::nullopt)};
  return Evaluable<std::string>::evaluate(ctx, target, time);
}

ColorValue evaluate_color_value_at_name(const EvaluationContext& ctx, EntityId layer,
                                        std::string_view name, double time) {
  PropertyTarget target{layer, require_property_address(layer, name, std::nullopt)};
  return Evaluable<ColorValue>::evaluate(ctx, target, time);
}

}  // namespace quorble::core::expression
