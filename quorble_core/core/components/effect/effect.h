#pragma once

// An effect on a layer: one of the 86 effect kinds (effect_kind.h), owning
// its record. Every uniform operation (catalogue data, by-name property
// access, keyframes, metadata, evaluation, hashing, time behaviour, copying,
// equality, JSON) dispatches on the kind to the record's own operations,
// which its field list derives. A name one kind does not know is never tried
// on another.
//
// This header stays light: the records live in impls/<family>.h and typed
// access to them goes through effect_visit.h.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/function_ref.h"
#include "core/base/hash.h"
#include "core/base/json_read.h"
#include "core/component/property_value.h"
#include "core/component_macros/property_info.h"
#include "core/components/effect/effect_kind.h"
#include "core/property/property.h"
#include "core/types/entity.h"
#include "core/types/keyframe.h"

namespace quorble::core {

class EvaluationContext;
class JsonWriter;
class Vec3Property;

// The static catalogue record of one kind; all texts are static.
struct EffectStaticData {
  // snake_case id: the stored tag, and the name scripts and commands use.
  std::string_view id;
  // PascalCase name: property texts ("Blur.radius") and render handlers.
  std::string_view type_name;
  // One element, the type name.
  std::span<const std::string_view> names;
  // Informational; empty for the kinds that draw through no shader of their own.
  std::string_view shader_file;
  // Not unique (ChromaticAberration and Transform share 100); never a key.
  std::uint32_t code = 0;
  bool needs_global_transform = false;
};

// Type names the property texts give special meaning to.
inline constexpr std::string_view kParticleEffectTypeName = "Particle";
inline constexpr std::string_view kTransformEffectTypeName = "Transform";

// The catalogue record of a kind.
const EffectStaticData& effect_static_data(EffectKind kind) noexcept;
// All 86 records in kind order.
std::span<const EffectStaticData> effect_catalogue() noexcept;
// The kind whose id or type name is exactly `name` (letter case included).
std::optional<EffectKind> find_effect_kind(std::string_view name) noexcept;

class Effect {
 public:
  // A fresh effect of the kind named by its id or type name, every field at
  // its default; nothing for any other text.
  static std::optional<Effect> create_default(std::string_view name);
  static Effect create_default(EffectKind kind);

  // Wraps a record (any of the 86 record types, see effect_visit.h).
  template <class K>
    requires(kEffectKindOf<K> != EffectKind{255})
  explicit Effect(K record) : kind_(kEffectKindOf<K>), record_(new K(std::move(record))) {}

  Effect(const Effect& other);
  Effect(Effect&& other) noexcept;
  Effect& operator=(const Effect& other);
  Effect& operator=(Effect&& other) noexcept;
  ~Effect();

  EffectKind kind() const noexcept { return kind_; }
  std::size_t kind_index() const noexcept { return static_cast<std::size_t>(kind_); }

  // The record, if it is of type K. Not on a temporary effect: the record
  // dies with it, and a pointer or reference kept from such a call dangles.
  template <class K>
  K* get_if() & noexcept {
    static_assert(kEffectKindOf<K> != EffectKind{255},
                  "not an effect record, or its header is not included");
    return kind_ == kEffectKindOf<K> ? static_cast<K*>(record_) : nullptr;
  }
  template <class K>
  const K* get_if() const& noexcept {
    static_assert(kEffectKindOf<K> != EffectKind{255},
                  "not an effect record, or its header is not included");
    return kind_ == kEffectKindOf<K> ? static_cast<const K*>(record_) : nullptr;
  }
  template <class K>
  const K* get_if() const&& = delete;
  // The untyped record, for effect_visit.h.
  void* record() noexcept { return record_; }
  const void* record() const noexcept { return record_; }

  // ---- catalogue ------------------------------------------------------------------
  EffectStaticData static_data() const noexcept { return effect_static_data(kind_); }
  // The inspector descriptors of the kind's properties (every field but
  // is_enabled and display_name), in declaration order; static data.
  std::span<const ComponentPropertyInfo> properties() const noexcept;
  // The trimmed display name when not blank; for AngleControl else its
  // trimmed label; else nothing.
  std::optional<std::string_view> display_name_override() const;
  // On a Transform, "Transform(effect).x" becomes "Transform.x"; any other
  // name (and any name on another kind) comes back unchanged.
  std::string normalize_property_name(std::string_view name) const;
  // The kinds whose look follows the clock even without keyframes.
  bool is_time_hash_dependent() const noexcept;

  // ---- the two common fields --------------------------------------------------------
  const Property<bool>& is_enabled() const noexcept;
  Property<bool>& is_enabled() noexcept;
  const std::string& display_name() const noexcept;
  void set_display_name(std::string name);

  // ---- property access by name (base values) -------------------------------------
  std::optional<float> get_property(std::string_view name) const;
  std::optional<bool> get_property_bool(std::string_view name) const;
  std::optional<std::string> get_property_string(std::string_view name) const;
  // Non-finite numbers are refused (the old value stays).
  void set_base_f32(std::string_view name, float value);
  void set_base_u32(std::string_view name, std::uint32_t value);
  void set_base_bool(std::string_view name, bool value);
  void set_base_string(std::string_view name, std::string value);
  bool set_property_expression(std::string_view name, std::optional<std::string> text);

  // ---- keyframes and metadata -------------------------------------------------------
  std::optional<std::vector<Keyframe>> get_keyframes(std::string_view name) const;
  bool has_keyframes(std::string_view name) const;
  // A keyframe whose value is not finite is refused.
  void apply_keyframe(std::string_view name, const Keyframe& keyframe);
  void remove_keyframe(std::string_view name, double time);
  void shift_keyframes(std::string_view name, double offset);
  std::optional<PropertyMetadata> get_property_metadata(std::string_view name) const;

  // ---- typed views (the closure runs at most once; true when it ran) ---------------
  // Each normalises the name once (the transform's "Transform(effect)."
  // scope) and hands the call to the kind's own view of that value type; a
  // field of another type is served as component_ops.h describes (the f32
  // view reads scalars and channels, the u32 view flags, enums and rounded
  // f32s, the others only their own type).
  bool view_property_f32(std::string_view name, FunctionRef<void(const Property<float>&)> fn) const;
  bool access_property_f32(std::string_view name, FunctionRef<void(Property<float>&)> fn);
  bool view_property_u32(std::string_view name,
                         FunctionRef<void(const Property<std::uint32_t>&)> fn) const;
  bool view_property_bool(std::string_view name, FunctionRef<void(const Property<bool>&)> fn) const;
  bool view_property_vec2(std::string_view name, FunctionRef<void(const Property<Vec2>&)> fn) const;
  bool view_property_color_value(std::string_view name,
                                 FunctionRef<void(const Property<ColorValue>&)> fn) const;
  bool view_property_string(std::string_view name,
                            FunctionRef<void(const Property<std::string>&)> fn) const;
  bool view_property_color(std::string_view name,
                           FunctionRef<void(const Property<Color>&)> fn) const;
  // Only the transform kind has three-component vectors: the bare vector
  // name, or one scope and it, never a name with a channel suffix.
  bool view_property_vec3(std::string_view name, FunctionRef<void(const Vec3Property&)> fn) const;

  // The base value of the named property as one dynamic value, trying in
  // order: a transform vector (Vec3, per axis the split track's base when
  // present), get_property (Float), get_property_bool (Bool),
  // get_property_string (String), then the Color, ColorValue, Vec2 and u32
  // views; nothing when no read finds the name.
  std::optional<PropertyValue> get_property_unified(std::string_view name) const;

  // ---- evaluation and hashing ---------------------------------------------------------
  // Every property becomes its value at `time` (keyframes dropped), named
  // prefix + "." + field; without a prefix the type name, or
  // "Transform(effect)" for the transform.
  void evaluate_all(const EvaluationContext& ctx, EntityId layer,
                    std::optional<std::string_view> prefix, double time);
  // Derives the clock-driven values (wave and scanline phase, noise
  // evolution) of a baked copy at `time`.
  void update(double time);
  // Appends the kind index (u64), the direct mask's paths and soft edge, the
  // time term (the remapped time for time effects, the time for the kinds
  // that follow the clock, as f32) and the evaluated fields; the derived
  // phase and evolution fields do not count.
  void compute_evaluated_hash(const EvaluationContext& ctx, EntityId layer, Hasher& hasher,
                              std::optional<std::string_view> prefix, double time) const;

  // ---- time behaviour -------------------------------------------------------------------
  // The time at which the layer's content is taken (time effects only;
  // others return `time`). `fps` is the composition's frame rate.
  double apply_time_remap(const EvaluationContext& ctx, EntityId layer, double time,
                          double fps) const;
  // Other times of the layer this effect reads at `time` (echo, repeater and
  // the time effects).
  std::vector<double> get_time_dependencies(const EvaluationContext& ctx, EntityId layer,
                                            double time) const;
  // True when the effect leaves the picture unchanged at its base values.
  // Never asked of the time effects; is_enabled is not read.
  bool is_visual_noop() const;

  // ---- JSON -----------------------------------------------------------------------------
  // {"<id>": body}.
  JsonResult<Json> to_json() const;
  // Reads one entry: an object with exactly one member keyed by an id or type
  // name.
  static JsonResult<Effect> from_json(const Json& value);

  // Exact: floats by value, texts by bytes; evaluation caches never count.
  friend bool operator==(const Effect& a, const Effect& b);

 private:
  Effect(EffectKind kind, void* record) noexcept : kind_(kind), record_(record) {}

  EffectKind kind_;
  void* record_;  // owned; null only after a move
};

// An effect stack as a JSON array of entries.
JsonResult<Json> write_effect_stack(std::span<const Effect> effects);
// Writes each entry as one element of the array the caller has opened.
JsonResult<void> write_effect_stack(JsonWriter& writer, std::span<const Effect> effects);
// An array of entries; the first failing entry fails the whole stack.
JsonResult<std::vector<Effect>> read_effect_stack(const Json& value);

}  // namespace quorble::core
