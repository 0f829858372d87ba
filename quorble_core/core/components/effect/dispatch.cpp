// By-name operations of an effect: the name is normalised for the
// transform ("Transform(effect).x" -> "Transform.x") and handed to the
// record's own operations, which its field list derives. The record's
// answer is returned unchanged.

#include <array>

#include "core/components/effect/effect_visit.h"

namespace quorble::core {

namespace {

// The operation table of each kind, gathered once.
const ComponentOpsTable& dispatch_table_of(EffectKind kind) {
  static const auto tables = [] {
    std::array<const ComponentOpsTable*, kEffectKindCount> out{};
    for (std::size_t i = 0; i < kEffectKindCount; ++i) {
      out[i] = visit_effect_kind(static_cast<EffectKind>(i), [](auto type) {
        return &component_ops<typename decltype(type)::type>().table;
      });
    }
    return out;
  }();
  return *tables[static_cast<std::size_t>(kind)];
}

constexpr std::string_view kEffectStackTransformScope = "Transform(effect).";

// Calls fn(record, ops, name) with the normalised name. Only the transform's
// "Transform(effect)." names are rewritten (a new text); every other name
// is handed on as it is, without a copy: by-name reads run per component on
// the evaluation path.
template <class E, class Fn>
decltype(auto) with_name(E& effect, std::string_view name, Fn&& fn) {
  auto* record = effect.record();
  const AnyComponentOps ops{dispatch_table_of(effect.kind())};
  if (effect.kind() == EffectKind::Transform && name.starts_with(kEffectStackTransformScope)) {
    const std::string normalised = effect.normalize_property_name(name);
    return fn(record, ops, std::string_view(normalised));
  }
  return fn(record, ops, name);
}

}  // namespace

std::optional<float> Effect::get_property(std::string_view name) const {
  return with_name(*this, name, [](const auto& r, const auto& ops, std::string_view n) {
    return ops.get_property(r, n);
  });
}

std::optional<bool> Effect::get_property_bool(std::string_view name) const {
  return with_name(*this, name, [](const auto& r, const auto& ops, std::string_view n) {
    return ops.get_property_bool(r, n);
  });
}

std::optional<std::string> Effect::get_property_string(std::string_view name) const {
  return with_name(*this, name, [](const auto& r, const auto& ops, std::string_view n) {
    return ops.get_property_string(r, n);
  });
}

void Effect::set_base_f32(std::string_view name, float value) {
  if (!std::isfinite(value)) return;
  with_name(*this, name, [&](auto& r, const auto& ops, std::string_view n) {
    ops.set_base_f32(r, n, value);
  });
}

void Effect::set_base_u32(std::string_view name, std::uint32_t value) {
  with_name(*this, name, [&](auto& r, const auto& ops, std::string_view n) {
    ops.set_base_u32(r, n, value);
  });
}

void Effect::set_base_bool(std::string_view name, bool value) {
  with_name(*this, name, [&](auto& r, const auto& ops, std::string_view n) {
    ops.set_base_bool(r, n, value);
  });
}

void Effect::set_base_string(std::string_view name, std::string value) {
  with_name(*this, name, [&](auto& r, const auto& ops, std::string_view n) {
    ops.set_base_string(r, n, std::move(value));
  });
}

bool Effect::set_property_expression(std::string_view name, std::optional<std::string> text) {
  return with_name(*this, name, [&](auto& r, const auto& ops, std::string_view n) {
    return ops.set_property_expression(r, n, std::move(text));
  });
}

std::optional<std::vector<Keyframe>> Effect::get_keyframes(std::string_view name) const {
  return with_name(*this, name, [](const auto& r, const auto& ops, std::string_view n) {
    return ops.get_keyframes(r, n);
  });
}

bool Effect::has_keyframes(std::string_view name) const {
  return with_name(*this, name, [](const auto& r, const auto& ops, std::string_view n) {
    return ops.has_keyframes(r, n);
  });
}

void Effect::apply_keyframe(std::string_view name, const Keyframe& keyframe) {
  with_name(*this, name, [&](auto& r, const auto& ops, std::string_view n) {
    ops.apply_keyframe(r, n, keyframe);
  });
}

void Effect::remove_keyframe(std::string_view name, double time) {
  with_name(*this, name, [&](auto& r, const auto& ops, std::string_view n) {
    ops.remove_keyframe(r, n, time);
  });
}

void Effect::shift_keyframes(std::string_view name, double offset) {
  with_name(*this, name, [&](auto& r, const auto& ops, std::string_view n) {
    ops.shift_keyframes(r, n, offset);
  });
}

std::optional<PropertyMetadata> Effect::get_property_metadata(std::string_view name) const {
  return with_name(*this, name, [](const auto& r, const auto& ops, std::string_view n) {
    return ops.get_property_metadata(r, n);
  });
}

bool Effect::view_property_f32(std::string_view name,
                               FunctionRef<void(const Property<float>&)> fn) const {
  return with_name(*this, name, [&](const auto& r, const auto& ops, std::string_view n) {
    return ops.view_property_f32(r, n, fn);
  });
}

bool Effect::access_property_f32(std::string_view name, FunctionRef<void(Property<float>&)> fn) {
  return with_name(*this, name, [&](auto& r, const auto& ops, std::string_view n) {
    return ops.access_property_f32(r, n, fn);
  });
}

bool Effect::view_property_u32(std::string_view name,
                               FunctionRef<void(const Property<std::uint32_t>&)> fn) const {
  return with_name(*this, name, [&](const auto& r, const auto& ops, std::string_view n) {
    return ops.view_property_u32(r, n, fn);
  });
}

bool Effect::view_property_bool(std::string_view name,
                                FunctionRef<void(const Property<bool>&)> fn) const {
  return with_name(*this, name, [&](const auto& r, const auto& ops, std::string_view n) {
    return ops.view_property_bool(r, n, fn);
  });
}

bool Effect::view_property_vec2(std::string_view name,
                                FunctionRef<void(const Property<Vec2>&)> fn) const {
  return with_name(*this, name, [&](const auto& r, const auto& ops, std::string_view n) {
    return ops.view_property_vec2(r, n, fn);
  });
}

bool Effect::view_property_color_value(std::string_view name,
                                       FunctionRef<void(const Property<ColorValue>&)> fn) const {
  return with_name(*this, name, [&](const auto& r, const auto& ops, std::string_view n) {
    return ops.view_property_color_value(r, n, fn);
  });
}

bool Effect::view_property_string(std::string_view name,
                                  FunctionRef<void(const Property<std::string>&)> fn) const {
  return with_name(*this, name, [&](const auto& r, const auto& ops, std::string_view n) {
    return ops.view_property_string(r, n, fn);
  });
}

bool Effect::view_property_color(std::string_view name,
                                 FunctionRef<void(const Property<Color>&)> fn) const {
  return with_name(*this, name, [&](const auto& r, const auto& ops, std::string_view n) {
    return ops.view_property_color(r, n, fn);
  });
}

bool Effect::view_property_vec3(std::string_view name,
                                FunctionRef<void(const Vec3Property&)> fn) const {
  const auto* transform = get_if<TransformEffect>();
  if (transform == nullptr) return false;
  return quorble::core::view_property_vec3(*transform, normalize_property_name(name), fn);
}

std::optional<PropertyValue> Effect::get_property_unified(std::string_view name) const {
  std::optional<PropertyValue> out;
  view_property_vec3(name, [&](const Vec3Property& v) {
    Vec3 base = v.combined().base();
    float* parts[3] = {&base.x, &base.y, &base.z};
    if (v.is_split()) {
      for (int a = 0; a < 3; ++a) {
        if (const auto& track = v.split_track(static_cast<Axis>(a))) {
          *parts[a] = track->base();
        }
      }
    }
    out.emplace(std::in_place_index<6>, base);
  });
  if (out) return out;
  if (auto f = get_property(name)) return float_value(*f);
  if (auto b = get_property_bool(name)) return bool_value(*b);
  if (auto s = get_property_string(name)) return string_value(std::move(*s));
  view_property_color(name, [&](const Property<Color>& p) {
    out.emplace(std::in_place_index<3>, p.base());
  });
  if (out) return out;
  view_property_color_value(name, [&](const Property<ColorValue>& p) {
    out.emplace(std::in_place_index<4>, p.base());
  });
  if (out) return out;
  view_property_vec2(name, [&](const Property<Vec2>& p) {
    out.emplace(std::in_place_index<5>, p.base());
  });
  if (out) return out;
  view_property_u32(name, [&](const Property<std::uint32_t>& p) { out = u32_value(p.base()); });
  return out;
}

}  // namespace quorble::core
