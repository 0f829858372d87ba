#pragma once

// One entry of a layer's component stack: the layer's content, its layer
// transform, a direct mask, an effect or its motion blur. The composition,
// the commands, the inspector, the scripting API, the evaluation systems and
// the renderer reach every property and keyframe of a layer through these
// entries, so each by-name operation here forwards to the component held and
// adds no name rule of its own, except where noted.
//
// The entry owns its component; copies are deep (every property with its
// keyframes and expression), so undo records, the clipboard and duplicated
// layers share nothing with the original.
//
// This header is included by the composition and the commands: it names the
// component types without including their headers. Include the component's
// own header to build an entry or to look inside one.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/function_ref.h"
#include "core/component/property_value.h"
#include "core/component_macros/property_info.h"
#include "core/property/property.h"
#include "core/types/keyframe.h"

namespace quorble::core {

class Content;
class Effect;
class Vec3Property;
struct TransformEffect;
struct DirectMaskEffect;
struct MotionBlurComponent;

// Variant order is the order of the stack's stored form.
enum class LayerComponentKind : std::uint8_t { Content, LayerTransform, DirectMask, Effect, MotionBlur };

class LayerComponent {
 public:
  explicit LayerComponent(Content content);
  explicit LayerComponent(TransformEffect transform);
  explicit LayerComponent(DirectMaskEffect mask);
  explicit LayerComponent(Effect effect);
  explicit LayerComponent(MotionBlurComponent motion_blur);

  // A moved-from entry may only be assigned to or destroyed.
  LayerComponent(const LayerComponent& other);
  LayerComponent(LayerComponent&& other) noexcept;
  LayerComponent& operator=(const LayerComponent& other);
  LayerComponent& operator=(LayerComponent&& other) noexcept;
  ~LayerComponent();

  LayerComponentKind kind() const noexcept { return static_cast<LayerComponentKind>(held_.index()); }

  // The held component when the entry is of that variant, else null.
  Content* content() noexcept;
  const Content* content() const noexcept;
  TransformEffect* layer_transform() noexcept;
  const TransformEffect* layer_transform() const noexcept;
  DirectMaskEffect* direct_mask() noexcept;
  const DirectMaskEffect* direct_mask() const noexcept;
  Effect* effect() noexcept;
  const Effect* effect() const noexcept;
  MotionBlurComponent* motion_blur() noexcept;
  const MotionBlurComponent* motion_blur() const noexcept;

  // The inspector heading: the content kind ("Shape", ..., "Null"),
  // "LayerTransform", "Direct Mask", the effect's type name ("WaveWarp") or
  // "Motion Blur" (whatever the component's own label says).
  std::string_view display_name() const noexcept;

  // ---- keyframes and metadata -------------------------------------------------------
  // Forwarded to the held component. A motion blur entry answers
  // has_keyframes itself, with the component's rules: "is_enabled" only by
  // that exact text, then samples and shutter_angle by the usual match.
  std::optional<std::vector<Keyframe>> get_keyframes(std::string_view name) const;
  bool has_keyframes(std::string_view name) const;
  void apply_keyframe(std::string_view name, const Keyframe& keyframe);
  void remove_keyframe(std::string_view name, double time);
  void shift_keyframes(std::string_view name, double offset);
  std::optional<PropertyMetadata> get_property_metadata(std::string_view name) const;

  // ---- property container (base values) -------------------------------------------
  // Forwarded, except: on a layer transform set_base_u32 knows only opacity
  // and lock_scale, and set_base_string drops the text; no layer transform,
  // direct mask or motion blur entry answers get_property_string.
  std::optional<float> get_property(std::string_view name) const;
  void set_base_f32(std::string_view name, float value);
  void set_base_u32(std::string_view name, std::uint32_t value);
  void set_base_bool(std::string_view name, bool value);
  void set_base_string(std::string_view name, std::string value);
  std::optional<bool> get_property_bool(std::string_view name) const;
  std::optional<std::string> get_property_string(std::string_view name) const;
  bool set_property_expression(std::string_view name, std::optional<std::string> text);

  // ---- typed views and accessors (true when a field served the name; the
  // function then ran once) --------------------------------------------------------------
  bool view_property_f32(std::string_view name, FunctionRef<void(const Property<float>&)> fn) const;
  bool access_property_f32(std::string_view name, FunctionRef<void(Property<float>&)> fn);
  bool view_property_u32(std::string_view name,
                         FunctionRef<void(const Property<std::uint32_t>&)> fn) const;
  bool access_property_u32(std::string_view name, FunctionRef<void(Property<std::uint32_t>&)> fn);
  bool view_property_bool(std::string_view name, FunctionRef<void(const Property<bool>&)> fn) const;
  bool access_property_bool(std::string_view name, FunctionRef<void(Property<bool>&)> fn);
  bool view_property_vec2(std::string_view name, FunctionRef<void(const Property<Vec2>&)> fn) const;
  bool access_property_vec2(std::string_view name, FunctionRef<void(Property<Vec2>&)> fn);
  bool view_property_color(std::string_view name,
                           FunctionRef<void(const Property<Color>&)> fn) const;
  bool access_property_color(std::string_view name, FunctionRef<void(Property<Color>&)> fn);
  bool view_property_color_value(std::string_view name,
                                 FunctionRef<void(const Property<ColorValue>&)> fn) const;
  bool access_property_color_value(std::string_view name,
                                   FunctionRef<void(Property<ColorValue>&)> fn);
  bool view_property_string(std::string_view name,
                            FunctionRef<void(const Property<std::string>&)> fn) const;
  bool access_property_string(std::string_view name, FunctionRef<void(Property<std::string>&)> fn);
  // Only the layer transform and an effect of the transform kind have 3-D
  // vectors; the name is the vector's name, alone or after a full stop
  // (never with a channel suffix). "Transform(effect)." on a transform
  // effect reads as "Transform.".
  bool view_property_vec3(std::string_view name, FunctionRef<void(const Vec3Property&)> fn) const;
  bool access_property_vec3(std::string_view name, FunctionRef<void(Vec3Property&)> fn);

  // ---- values of any type ------------------------------------------------------------
  // The first typed read that answers: Vec3 (transform vectors named
  // without a channel), Float, Bool, String, Color, ColorValue, Vec2, U32.
  std::optional<PropertyValue> get_property_unified(std::string_view name) const;
  // Writes a base value, never a keyframe. A Color on a paint makes it a
  // solid of that colour. Values that are not finite change nothing.
  void set_property_unified(std::string_view name, PropertyValue value);
  // Writes where the property lives at `time`: a keyframe (Linear for
  // numbers, colours and vectors, Hold for flags, integers and texts) when
  // it is animated, else the base. Values and times that are not finite
  // change nothing.
  void apply_property_value(std::string_view name, PropertyValue value, double time);

 private:
  std::variant<std::unique_ptr<Content>, std::unique_ptr<TransformEffect>,
               std::unique_ptr<DirectMaskEffect>, std::unique_ptr<Effect>,
               std::unique_ptr<MotionBlurComponent>>
      held_;
};

// A layer's ordered components; effects are processed in list order.
using ComponentStack = std::vector<LayerComponent>;

// Puts a component into a stack: a content replaces the first content in
// place or goes in front of everything; a layer transform replaces the first
// layer transform in place or goes right after the first content (in front
// when there is none); anything else is appended, repeats allowed.
void add_component(ComponentStack& stack, LayerComponent component);

// Copies of the stack's effects in stack order, a direct mask as an effect
// of the direct-mask kind. The composition numbers a layer's effects by
// their position here.
std::vector<Effect> get_processing_effects(std::span<const LayerComponent> stack);

// Inspector and scripting descriptors of the layer transform (opacity,
// lock_scale, position, rotation, scale, anchor_point), the direct mask
// (paths, inverted, strength, soft_edge) and motion blur (samples,
// shutter_angle; names only), in field order. The enable switch is in none.
std::span<const ComponentPropertyInfo> layer_transform_property_infos() noexcept;
std::span<const ComponentPropertyInfo> direct_mask_property_infos() noexcept;
std::span<const ComponentPropertyInfo> motion_blur_property_infos() noexcept;

}  // namespace quorble::core
