#pragma once

// The evaluation context of one composition at one time: what evaluators
// receive when they work on a composition's own layers. It owns nothing and
// is cheap to copy; users build one where they need it and drop it when the
// call returns. Frame rate, width and height come from the composition's
// settings; by-name evaluation snaps times to the frame grid unless the
// continuous-time flag is set (motion-blur sampling sets it).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/function_ref.h"
#include "core/component/property_value.h"
#include "core/evaluation_context.h"
#include "core/property/id.h"
#include "core/property/property.h"
#include "core/types/entity.h"

namespace quorble::core {

class Composition;
class Vec3Property;
struct TransformEffect;
struct Color;
struct ColorValue;
struct Vec2;

// One channel of a vector or colour property: the channel of its base value
// and a copy of the whole property's expression.
struct ChannelInfo {
  float value = 0.0f;
  std::optional<std::string> expression;
};

class CompositionContext final : public EvaluationContext {
 public:
  CompositionContext(const Composition& composition, double time) noexcept;

  const Composition& composition() const noexcept { return *composition_; }
  double time() const noexcept { return time_; }
  std::uint32_t width() const noexcept { return width_; }
  std::uint32_t height() const noexcept { return height_; }
  bool continuous_time() const noexcept { return continuous_time_; }
  // The time property reads use: `time` itself in a continuous context,
  // else snapped to the frame grid (snap_to_frame).
  double property_time(double time) const noexcept;

  // Copies with one thing changed.
  CompositionContext with_continuous_time() const noexcept;
  CompositionContext with_frame_size(std::uint32_t width, std::uint32_t height) const noexcept;

  // ---- layers -------------------------------------------------------------------
  // Among layers of that name: the topmost active at `time` (visible and
  // inside its span; no metadata counts as active), else the topmost, else
  // the first of the store when none is in the layer order.
  std::optional<EntityId> find_entity_by_name_at(std::string_view name, double time) const;
  // The live entity bearing the name when exactly one does, in the layer
  // order or not.
  std::optional<EntityId> find_unique_entity_by_name(std::string_view name) const;
  std::optional<std::size_t> entity_layer_order_index(EntityId layer) const;
  // The layer `offset` places below (positive) or above (negative) it.
  std::optional<EntityId> find_entity_by_relative_index(EntityId layer, std::int64_t offset) const;
  // The layer transform component's, not a Transform effect's.
  const TransformEffect* get_transform_effect(EntityId layer) const;
  // The text stored for the layer under exactly that name.
  std::optional<std::string> get_expression(EntityId layer, std::string_view name) const;
  // The base value of the component that owns the name, at least 0.5;
  // keyframes and expressions are not consulted.
  bool is_property_true(EntityId layer, std::string_view name) const;
  // "name.x", "name_y" of a 2-D vector property.
  std::optional<ChannelInfo> get_vec2_channel_info(EntityId layer, std::string_view name) const;
  // "name.r" ... "name_a" of a colour or paint (solid colour, else the
  // gradient's start colour).
  std::optional<ChannelInfo> get_color_channel_info(EntityId layer, std::string_view name) const;
  // Whether the paint property may hold a gradient: false only for the
  // fields an effect edits as a plain colour. Unknown names answer true.
  bool color_value_allows_gradient(EntityId layer, std::string_view name) const;
  // The named property's value at the first character of the layer's first
  // text content, when the text overrides it there.
  std::optional<PropertyValue> first_text_character_property_value(EntityId layer,
                                                                   std::string_view name,
                                                                   double time) const;

  // ---- typed property views -------------------------------------------------------
  // Each finds the component of the layer's stack that owns the name, calls
  // `fn` at most once with the typed property, and remembers the location
  // until the composition changes. `id` is PropertyId::from_str(name).
  //
  // By the metadata's type: numbers as they are, flags and integers as
  // temporary float copies; a component that knows the name as another type
  // (a whole 3-D vector) ends the search without a call. When none knows, a
  // colour or 2-D vector channel of that name is handed over as a property
  // without keyframes.
  void view_float_property_with_id(EntityId layer, PropertyId id, std::string_view name,
                                   FunctionRef<void(const Property<float>&)> fn) const;
  void view_float_property(EntityId layer, std::string_view name,
                           FunctionRef<void(const Property<float>&)> fn) const;
  // The rest answer whether `fn` ran.
  //
  // Integers: fields whose metadata says integer or number (a number
  // handed over rounded).
  bool view_u32_property(EntityId layer, PropertyId id, std::string_view name,
                         FunctionRef<void(const Property<std::uint32_t>&)> fn) const;
  // A name no component's scope reaches is offered to every component as
  // it is.
  bool view_vec2_property(EntityId layer, PropertyId id, std::string_view name,
                          FunctionRef<void(const Property<Vec2>&)> fn) const;
  // Only the layer transform and Transform effects hold 3-D vectors.
  bool view_vec3_property(EntityId layer, PropertyId id, std::string_view name,
                          FunctionRef<void(const Vec3Property&)> fn) const;
  bool view_color_property(EntityId layer, PropertyId id, std::string_view name,
                           FunctionRef<void(const Property<Color>&)> fn) const;
  bool view_color_value_property(EntityId layer, PropertyId id, std::string_view name,
                                 FunctionRef<void(const Property<ColorValue>&)> fn) const;
  // Only fields whose metadata says text.
  bool view_string_property(EntityId layer, PropertyId id, std::string_view name,
                            FunctionRef<void(const Property<std::string>&)> fn) const;

  double frame_rate() const override { return frame_rate_; }
  bool layer_has_expressions(EntityId layer) const override;
  bool first_content_is_particle(EntityId layer) const override;
  const CompositionContext* as_composition_context() const noexcept override { return this; }

 private:
  const Composition* composition_;
  double time_;
  double frame_rate_;
  std::uint32_t width_;
  std::uint32_t height_;
  bool continuous_time_ = false;
};

}  // namespace quorble::core
