#include "core/components/layer_component.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <utility>

#include "core/component_macros/property_name.h"
#include "core/components/content/content.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/layer_component_records.h"
#include "core/components/motion_blur.h"
#include "core/property/vec3_property.h"

namespace quorble::core {

namespace {

template <class T>
std::unique_ptr<T> copy_of(const std::unique_ptr<T>& p) {
  return p ? std::make_unique<T>(*p) : nullptr;
}

// The keyframe a value edit creates or updates: within 0.001 s of an
// existing keyframe only that keyframe's value changes (its timing, easing
// and interpolation stay); otherwise a new keyframe with ease_in (1, 1),
// ease_out (0, 0) and the given interpolation goes in time order.
template <class T>
void write_keyframe(Property<T>& p, T value, double time, InterpolationType interpolation) {
  bool near_existing = false;
  for (const auto& k : p.keyframes()) {
    if (keyframe_times_match(k.time, time)) {
      near_existing = true;
      break;
    }
  }
  if (near_existing || interpolation == InterpolationType::Linear) {
    p.add_keyframe(std::move(value), time);
    return;
  }
  p.add_keyframe_full(
      PropertyKeyframe<T>{time, std::move(value), kDefaultEaseIn, kDefaultEaseOut, interpolation});
}

// Colours, paints and 2-D vectors: the base when the property has no
// keyframes, else a Linear keyframe.
template <class T>
void write_keyframe_or_base(Property<T>& p, T value, double time) {
  if (!p.has_keyframes()) {
    p.set_base(std::move(value));
    return;
  }
  write_keyframe(p, std::move(value), time, InterpolationType::Linear);
}

// The value a transform vector shows: each axis track's base where the
// vector is split and the track exists, the combined base elsewhere.
Vec3 vector_base(const Vec3Property& v) {
  Vec3 out = v.combined().base();
  if (!v.is_split()) return out;
  for (Axis a : {Axis::X, Axis::Y, Axis::Z}) {
    if (const auto& track = v.split_track(a)) Vec3Property::set_component(out, a, track->base());
  }
  return out;
}

void set_vector_base(Vec3Property& v, const Vec3& value) {
  v.combined().set_base(value);
  if (!v.is_split()) return;
  for (Axis a : {Axis::X, Axis::Y, Axis::Z}) {
    if (auto& track = v.split_track(a)) track->set_base(Vec3Property::component(value, a));
  }
}

bool is_finite_value(const PropertyValue& value) {
  return std::visit(
      [](const auto& v) {
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, float>) {
          return std::isfinite(v);
        } else if constexpr (std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> ||
                             std::is_same_v<T, Color> || std::is_same_v<T, ColorValue>) {
          return Animatable<T>::is_finite(v);
        } else {
          return true;
        }
      },
      value);
}

constexpr std::string_view kMotionBlurTypeName = MotionBlurComponent::kTypeName;

}  // namespace

// ---- construction and copying ----------------------------------------------------------

LayerComponent::LayerComponent(Content content)
    : held_(std::in_place_index<0>, std::make_unique<Content>(std::move(content))) {}
LayerComponent::LayerComponent(TransformEffect transform)
    : held_(std::in_place_index<1>, std::make_unique<TransformEffect>(std::move(transform))) {}
LayerComponent::LayerComponent(DirectMaskEffect mask)
    : held_(std::in_place_index<2>, std::make_unique<DirectMaskEffect>(std::move(mask))) {}
LayerComponent::LayerComponent(Effect effect)
    : held_(std::in_place_index<3>, std::make_unique<Effect>(std::move(effect))) {}
LayerComponent::LayerComponent(MotionBlurComponent motion_blur)
    : held_(std::in_place_index<4>, std::make_unique<MotionBlurComponent>(std::move(motion_blur))) {}

LayerComponent::LayerComponent(const LayerComponent& other)
    : held_(std::visit(
          [](const auto& p) -> decltype(held_) {
            using P = std::remove_cvref_t<decltype(p)>;
            return decltype(held_)(std::in_place_type<P>, copy_of(p));
          },
          other.held_)) {}
LayerComponent::LayerComponent(LayerComponent&& other) noexcept = default;
LayerComponent& LayerComponent::operator=(const LayerComponent& other) {
  if (this != &other) *this = LayerComponent(other);
  return *this;
}
LayerComponent& LayerComponent::operator=(LayerComponent&& other) noexcept = default;
LayerComponent::~LayerComponent() = default;

Content* LayerComponent::content() noexcept {
  auto* p = std::get_if<0>(&held_);
  return p ? p->get() : nullptr;
}
const Content* LayerComponent::content() const noexcept {
  const auto* p = std::get_if<0>(&held_);
  return p ? p->get() : nullptr;
}
TransformEffect* LayerComponent::layer_transform() noexcept {
  auto* p = std::get_if<1>(&held_);
  return p ? p->get() : nullptr;
}
const TransformEffect* LayerComponent::layer_transform() const noexcept {
  const auto* p = std::get_if<1>(&held_);
  return p ? p->get() : nullptr;
}
DirectMaskEffect* LayerComponent::direct_mask() noexcept {
  auto* p = std::get_if<2>(&held_);
  return p ? p->get() : nullptr;
}
const DirectMaskEffect* LayerComponent::direct_mask() const noexcept {
  const auto* p = std::get_if<2>(&held_);
  return p ? p->get() : nullptr;
}
Effect* LayerComponent::effect() noexcept {
  auto* p = std::get_if<3>(&held_);
  return p ? p->get() : nullptr;
}
const Effect* LayerComponent::effect() const noexcept {
  const auto* p = std::get_if<3>(&held_);
  return p ? p->get() : nullptr;
}
MotionBlurComponent* LayerComponent::motion_blur() noexcept {
  auto* p = std::get_if<4>(&held_);
  return p ? p->get() : nullptr;
}
const MotionBlurComponent* LayerComponent::motion_blur() const noexcept {
  const auto* p = std::get_if<4>(&held_);
  return p ? p->get() : nullptr;
}

std::string_view LayerComponent::display_name() const noexcept {
  switch (kind()) {
    case LayerComponentKind::Content:
      return content_kind_name(content()->kind());
    case LayerComponentKind::LayerTransform: return "LayerTransform";
    case LayerComponentKind::DirectMask: return "Direct Mask";
    case LayerComponentKind::Effect: return effect()->static_data().type_name;
    case LayerComponentKind::MotionBlur: return "Motion Blur";
  }
  return {};
}

// ---- dispatch --------------------------------------------------------------------------

namespace {

// Runs one of the five callables on the held component: content, effect,
// or one of the three kinds with their own generated ops table.
template <class Held, class OnContent, class OnEffect, class OnOwn>
decltype(auto) dispatch(Held& held, OnContent&& on_content, OnEffect&& on_effect, OnOwn&& on_own) {
  return std::visit(
      [&](auto& p) -> decltype(auto) {
        using P = std::remove_cvref_t<decltype(*p)>;
        using Obj = std::conditional_t<std::is_const_v<Held>, const P, P>;
        Obj& obj = *p;
        if constexpr (std::is_same_v<P, Content>) {
          return on_content(obj);
        } else if constexpr (std::is_same_v<P, Effect>) {
          return on_effect(obj);
        } else {
          return on_own(obj, component_ops<P>());
        }
      },
      held);
}

}  // namespace

// Every generated operation has the same shape on content, effect and the
// own-ops kinds; these macros spell the three-way forward once per operation.
#define QUORBLE_FORWARD(HELD, METHOD, ...)                                               \
  dispatch(                                                                              \
      HELD, [&](auto& c) -> decltype(auto) { return c.METHOD(__VA_ARGS__); },            \
      [&](auto& e) -> decltype(auto) { return e.METHOD(__VA_ARGS__); },                  \
      [&](auto& k, const auto& ops) -> decltype(auto) { return ops.METHOD(k, __VA_ARGS__); })

std::optional<std::vector<Keyframe>> LayerComponent::get_keyframes(std::string_view name) const {
  return QUORBLE_FORWARD(held_, get_keyframes, name);
}

bool LayerComponent::has_keyframes(std::string_view name) const {
  if (const MotionBlurComponent* mb = motion_blur()) {
    if (name == "is_enabled") return mb->is_enabled.has_keyframes();
    if (check_property_match(name, "samples", kMotionBlurTypeName)) {
      return mb->samples.has_keyframes();
    }
    if (check_property_match(name, "shutter_angle", kMotionBlurTypeName)) {
      return mb->shutter_angle.has_keyframes();
    }
    return false;
  }
  return QUORBLE_FORWARD(held_, has_keyframes, name);
}

void LayerComponent::apply_keyframe(std::string_view name, const Keyframe& keyframe) {
  QUORBLE_FORWARD(held_, apply_keyframe, name, keyframe);
}

void LayerComponent::remove_keyframe(std::string_view name, double time) {
  QUORBLE_FORWARD(held_, remove_keyframe, name, time);
}

void LayerComponent::shift_keyframes(std::string_view name, double offset) {
  QUORBLE_FORWARD(held_, shift_keyframes, name, offset);
}

std::optional<PropertyMetadata> LayerComponent::get_property_metadata(
    std::string_view name) const {
  return QUORBLE_FORWARD(held_, get_property_metadata, name);
}

std::optional<float> LayerComponent::get_property(std::string_view name) const {
  return QUORBLE_FORWARD(held_, get_property, name);
}

void LayerComponent::set_base_f32(std::string_view name, float value) {
  if (!std::isfinite(value)) return;
  QUORBLE_FORWARD(held_, set_base_f32, name, value);
}

void LayerComponent::set_base_u32(std::string_view name, std::uint32_t value) {
  if (TransformEffect* t = layer_transform()) {
    // The layer's transform is switched on and off through its layer, not
    // by a number.
    if (check_property_match(name, "opacity", TransformEffect::kTypeName)) {
      t->opacity.set_base(static_cast<float>(value));
    } else if (check_property_match(name, "lock_scale", TransformEffect::kTypeName)) {
      t->lock_scale.set_base(value != 0);
    }
    return;
  }
  QUORBLE_FORWARD(held_, set_base_u32, name, value);
}

void LayerComponent::set_base_bool(std::string_view name, bool value) {
  QUORBLE_FORWARD(held_, set_base_bool, name, value);
}

void LayerComponent::set_base_string(std::string_view name, std::string value) {
  if (kind() == LayerComponentKind::LayerTransform) return;
  QUORBLE_FORWARD(held_, set_base_string, name, std::move(value));
}

std::optional<bool> LayerComponent::get_property_bool(std::string_view name) const {
  return QUORBLE_FORWARD(held_, get_property_bool, name);
}

std::optional<std::string> LayerComponent::get_property_string(std::string_view name) const {
  switch (kind()) {
    case LayerComponentKind::Content: return content()->get_property_string(name);
    case LayerComponentKind::Effect: return effect()->get_property_string(name);
    default: return std::nullopt;
  }
}

bool LayerComponent::set_property_expression(std::string_view name,
                                             std::optional<std::string> text) {
  return QUORBLE_FORWARD(held_, set_property_expression, name, std::move(text));
}

#undef QUORBLE_FORWARD

// ---- typed views and accessors ---------------------------------------------------------

// Content and Effect carry their views and the f32 accessor themselves; the
// other accessors go to the held record's table (layer_component_records.h).
#define QUORBLE_TYPED(METHOD, CONTENT_CALL, EFFECT_CALL)              \
  dispatch(                                                           \
      held_, [&](auto& c) { return CONTENT_CALL; },                   \
      [&](auto& e) { return EFFECT_CALL; },                           \
      [&](auto& k, const auto& ops) { return ops.METHOD(k, name, fn); })
#define QUORBLE_OWN(OBJ, METHOD) OBJ.METHOD(name, fn)
#define QUORBLE_RECORD(OBJ, FN) layer_component_detail::FN(OBJ, name, fn)

bool LayerComponent::view_property_f32(std::string_view name,
                                       FunctionRef<void(const Property<float>&)> fn) const {
  return QUORBLE_TYPED(view_property_f32, QUORBLE_OWN(c, view_property_f32),
                       QUORBLE_OWN(e, view_property_f32));
}
bool LayerComponent::access_property_f32(std::string_view name,
                                         FunctionRef<void(Property<float>&)> fn) {
  return QUORBLE_TYPED(access_property_f32, QUORBLE_OWN(c, access_property_f32),
                       QUORBLE_OWN(e, access_property_f32));
}
bool LayerComponent::view_property_u32(std::string_view name,
                                       FunctionRef<void(const Property<std::uint32_t>&)> fn) const {
  return QUORBLE_TYPED(view_property_u32, QUORBLE_OWN(c, view_property_u32),
                       QUORBLE_OWN(e, view_property_u32));
}
bool LayerComponent::access_property_u32(std::string_view name,
                                         FunctionRef<void(Property<std::uint32_t>&)> fn) {
  return QUORBLE_TYPED(access_property_u32, QUORBLE_RECORD(c, access_u32),
                       QUORBLE_RECORD(e, access_u32));
}
bool LayerComponent::view_property_bool(std::string_view name,
                                        FunctionRef<void(const Property<bool>&)> fn) const {
  // The layer transform's only switch is lock_scale: its is_enabled is not a
  // property of the layer (the layer's own switch is), so a name the
  // transform's field list would give it reads nothing here.
  if (const TransformEffect* t = layer_transform()) {
    const PropertyNameTest test(name, TransformEffect::kTypeName);
    if (!test.matches("lock_scale")) return false;
    fn(t->lock_scale);
    return true;
  }
  return QUORBLE_TYPED(view_property_bool, QUORBLE_OWN(c, view_property_bool),
                       QUORBLE_OWN(e, view_property_bool));
}
bool LayerComponent::access_property_bool(std::string_view name,
                                          FunctionRef<void(Property<bool>&)> fn) {
  // As the view: a write must not reach a switch that reads never see.
  if (TransformEffect* t = layer_transform()) {
    const PropertyNameTest test(name, TransformEffect::kTypeName);
    if (!test.matches("lock_scale")) return false;
    fn(t->lock_scale);
    return true;
  }
  return QUORBLE_TYPED(access_property_bool, QUORBLE_RECORD(c, access_bool),
                       QUORBLE_RECORD(e, access_bool));
}
bool LayerComponent::view_property_vec2(std::string_view name,
                                        FunctionRef<void(const Property<Vec2>&)> fn) const {
  return QUORBLE_TYPED(view_property_vec2, QUORBLE_OWN(c, view_property_vec2),
                       QUORBLE_OWN(e, view_property_vec2));
}
bool LayerComponent::access_property_vec2(std::string_view name,
                                          FunctionRef<void(Property<Vec2>&)> fn) {
  return QUORBLE_TYPED(access_property_vec2, QUORBLE_RECORD(c, access_vec2),
                       QUORBLE_RECORD(e, access_vec2));
}
bool LayerComponent::view_property_color(std::string_view name,
                                         FunctionRef<void(const Property<Color>&)> fn) const {
  return QUORBLE_TYPED(view_property_color, QUORBLE_OWN(c, view_property_color),
                       QUORBLE_OWN(e, view_property_color));
}
bool LayerComponent::access_property_color(std::string_view name,
                                           FunctionRef<void(Property<Color>&)> fn) {
  return QUORBLE_TYPED(access_property_color, QUORBLE_RECORD(c, access_color),
                       QUORBLE_RECORD(e, access_color));
}
bool LayerComponent::view_property_color_value(
    std::string_view name, FunctionRef<void(const Property<ColorValue>&)> fn) const {
  return QUORBLE_TYPED(view_property_color_value, QUORBLE_OWN(c, view_property_color_value),
                       QUORBLE_OWN(e, view_property_color_value));
}
bool LayerComponent::access_property_color_value(std::string_view name,
                                                 FunctionRef<void(Property<ColorValue>&)> fn) {
  return QUORBLE_TYPED(access_property_color_value, QUORBLE_RECORD(c, access_color_value),
                       QUORBLE_RECORD(e, access_color_value));
}
bool LayerComponent::view_property_string(std::string_view name,
                                          FunctionRef<void(const Property<std::string>&)> fn) const {
  return QUORBLE_TYPED(view_property_string, QUORBLE_OWN(c, view_property_string),
                       QUORBLE_OWN(e, view_property_string));
}
bool LayerComponent::access_property_string(std::string_view name,
                                            FunctionRef<void(Property<std::string>&)> fn) {
  return QUORBLE_TYPED(access_property_string, QUORBLE_RECORD(c, access_string),
                       QUORBLE_RECORD(e, access_string));
}

#undef QUORBLE_RECORD
#undef QUORBLE_OWN
#undef QUORBLE_TYPED

bool LayerComponent::view_property_vec3(std::string_view name,
                                        FunctionRef<void(const Vec3Property&)> fn) const {
  if (const TransformEffect* t = layer_transform()) return core::view_property_vec3(*t, name, fn);
  if (const Effect* e = effect()) return e->view_property_vec3(name, fn);
  return false;
}

// The transform kind's record is a TransformEffect; effect_visit.h states the
// pairing, but it brings in all 86 records, so the record is cast here.

bool LayerComponent::access_property_vec3(std::string_view name,
                                          FunctionRef<void(Vec3Property&)> fn) {
  if (TransformEffect* t = layer_transform()) return core::access_property_vec3(*t, name, fn);
  if (Effect* e = effect(); e != nullptr && e->kind() == EffectKind::Transform) {
    auto& t = *static_cast<TransformEffect*>(e->record());
    return core::access_property_vec3(t, e->normalize_property_name(name), fn);
  }
  return false;
}

// ---- values of any type ----------------------------------------------------------------

std::optional<PropertyValue> LayerComponent::get_property_unified(std::string_view name) const {
  std::optional<PropertyValue> out;
  if (view_property_vec3(name, [&](const Vec3Property& v) {
        out.emplace(std::in_place_index<6>, vector_base(v));
      })) {
    return out;
  }
  if (auto v = get_property(name)) return float_value(*v);
  if (auto v = get_property_bool(name)) return bool_value(*v);
  if (auto v = get_property_string(name)) return string_value(std::move(*v));
  if (view_property_color(name, [&](const Property<Color>& p) {
        out.emplace(std::in_place_index<3>, p.base());
      })) {
    return out;
  }
  if (view_property_color_value(name, [&](const Property<ColorValue>& p) {
        out.emplace(std::in_place_index<4>, p.base());
      })) {
    return out;
  }
  if (view_property_vec2(name, [&](const Property<Vec2>& p) {
        out.emplace(std::in_place_index<5>, p.base());
      })) {
    return out;
  }
  view_property_u32(name, [&](const Property<std::uint32_t>& p) { out = u32_value(p.base()); });
  return out;
}

void LayerComponent::set_property_unified(std::string_view name, PropertyValue value) {
  if (!is_finite_value(value)) return;
  switch (static_cast<PropertyValueIndex>(value.index())) {
    case PropertyValueIndex::Float: set_base_f32(name, std::get<0>(value)); return;
    case PropertyValueIndex::String: set_base_string(name, std::move(std::get<1>(value))); return;
    case PropertyValueIndex::Bool: set_base_bool(name, std::get<2>(value)); return;
    case PropertyValueIndex::U32: set_base_u32(name, std::get<7>(value)); return;
    case PropertyValueIndex::Color: {
      const Color c = std::get<3>(value);
      if (!access_property_color(name, [&](Property<Color>& p) { p.set_base(c); })) {
        access_property_color_value(
            name, [&](Property<ColorValue>& p) { p.set_base(ColorValue::make_solid(c)); });
      }
      return;
    }
    case PropertyValueIndex::ColorValue:
      access_property_color_value(
          name, [&](Property<ColorValue>& p) { p.set_base(std::get<4>(value)); });
      return;
    case PropertyValueIndex::Vec2:
      access_property_vec2(name, [&](Property<Vec2>& p) { p.set_base(std::get<5>(value)); });
      return;
    case PropertyValueIndex::Vec3:
      access_property_vec3(name, [&](Vec3Property& v) { set_vector_base(v, std::get<6>(value)); });
      return;
  }
}

void LayerComponent::apply_property_value(std::string_view name, PropertyValue value,
                                          double time) {
  // A time that is not finite has no place among keyframes, and without
  // keyframes the value would land in the base whatever the time.
  if (!is_finite_value(value) || !std::isfinite(time)) return;
  const auto index = static_cast<PropertyValueIndex>(value.index());
  switch (index) {
    case PropertyValueIndex::Float:
    case PropertyValueIndex::String:
    case PropertyValueIndex::Bool:
    case PropertyValueIndex::U32:
      if (!has_keyframes(name)) {
        set_property_unified(name, std::move(value));
        return;
      }
      break;
    default:
      break;
  }
  // An animated property, or a type whose writer decides by the property's
  // own keyframes. A time that is not a number would break the keyframe
  // order; Property refuses it and the value is dropped.
  constexpr auto kHold = InterpolationType::Hold;
  constexpr auto kLinear = InterpolationType::Linear;
  switch (index) {
    case PropertyValueIndex::Float: {
      const float v = std::get<0>(value);
      if (!access_property_f32(name, [&](Property<float>& p) { write_keyframe(p, v, time, kLinear); })) {
        Keyframe k;
        k.time = time;
        k.value = v;
        k.interpolation = kLinear;
        if (std::isfinite(time)) apply_keyframe(name, k);
      }
      return;
    }
    case PropertyValueIndex::String:
      access_property_string(name, [&](Property<std::string>& p) {
        write_keyframe(p, std::move(std::get<1>(value)), time, kHold);
      });
      return;
    case PropertyValueIndex::Bool: {
      const bool v = std::get<2>(value);
      if (!access_property_bool(name, [&](Property<bool>& p) { write_keyframe(p, v, time, kHold); })) {
        Keyframe k;
        k.time = time;
        k.value = v ? 1.0f : 0.0f;
        k.interpolation = kHold;
        if (std::isfinite(time)) apply_keyframe(name, k);
      }
      return;
    }
    case PropertyValueIndex::U32: {
      const std::uint32_t v = std::get<7>(value);
      if (!access_property_u32(name, [&](Property<std::uint32_t>& p) {
            write_keyframe(p, v, time, kHold);
          })) {
        Keyframe k;
        k.time = time;
        k.value = static_cast<float>(v);
        k.interpolation = kHold;
        if (std::isfinite(time)) apply_keyframe(name, k);
      }
      return;
    }
    case PropertyValueIndex::Color: {
      const Color c = std::get<3>(value);
      if (!access_property_color(name, [&](Property<Color>& p) { write_keyframe_or_base(p, c, time); })) {
        access_property_color_value(name, [&](Property<ColorValue>& p) {
          write_keyframe_or_base(p, ColorValue::make_solid(c), time);
        });
      }
      return;
    }
    case PropertyValueIndex::ColorValue:
      access_property_color_value(name, [&](Property<ColorValue>& p) {
        write_keyframe_or_base(p, std::get<4>(value), time);
      });
      return;
    case PropertyValueIndex::Vec2:
      access_property_vec2(name, [&](Property<Vec2>& p) {
        write_keyframe_or_base(p, std::get<5>(value), time);
      });
      return;
    case PropertyValueIndex::Vec3:
      access_property_vec3(name, [&](Vec3Property& v) {
        const Vec3 x = std::get<6>(value);
        if (v.combined().has_keyframes()) {
          write_keyframe(v.combined(), x, time, kLinear);
        } else {
          set_vector_base(v, x);
        }
      });
      return;
  }
}

// ---- the stack ---------------------------------------------------------------------------

void add_component(ComponentStack& stack, LayerComponent component) {
  const auto first_of = [&](LayerComponentKind kind) {
    return std::find_if(stack.begin(), stack.end(),
                        [kind](const LayerComponent& c) { return c.kind() == kind; });
  };
  switch (component.kind()) {
    case LayerComponentKind::Content: {
      const auto it = first_of(LayerComponentKind::Content);
      if (it != stack.end()) {
        *it = std::move(component);
      } else {
        stack.insert(stack.begin(), std::move(component));
      }
      return;
    }
    case LayerComponentKind::LayerTransform: {
      const auto content = first_of(LayerComponentKind::Content);
      const auto position = content == stack.end() ? 0 : (content - stack.begin()) + 1;
      const auto it = first_of(LayerComponentKind::LayerTransform);
      if (it != stack.end()) {
        *it = std::move(component);
      } else {
        stack.insert(stack.begin() + position, std::move(component));
      }
      return;
    }
    default:
      stack.push_back(std::move(component));
      return;
  }
}

std::vector<Effect> get_processing_effects(std::span<const LayerComponent> stack) {
  std::vector<Effect> out;
  for (const LayerComponent& c : stack) {
    if (const Effect* e = c.effect()) {
      out.push_back(*e);
    } else if (const DirectMaskEffect* m = c.direct_mask()) {
      out.emplace_back(*m);
    }
  }
  return out;
}

// ---- descriptors -------------------------------------------------------------------------

// The rows live beside the fields (field_table.h); these lists are the
// components' own.
std::span<const ComponentPropertyInfo> layer_transform_property_infos() noexcept {
  return kPropertyInfos<TransformEffect>;
}
std::span<const ComponentPropertyInfo> direct_mask_property_infos() noexcept {
  return kPropertyInfos<DirectMaskEffect>;
}
std::span<const ComponentPropertyInfo> motion_blur_property_infos() noexcept {
  return kPropertyInfos<MotionBlurComponent>;
}

}  // namespace quorble::core
