#pragma once

// The content of a layer: one of eleven kinds, owning that kind's record of
// animatable properties. Every operation (stored form, deep copy, property
// lists, keyframes, metadata, evaluated values and hashes, by-name property
// access) dispatches on the kind to the record's own operations, which its
// field list derives; a name one kind does not know is never tried on
// another, and the null kind answers every query with nothing.
//
// This header stays light: the records are only declared here. Code that
// needs a record's fields includes the record's header (shape.h, text.h,
// solid.h, ...) and reaches it with get_if<K>().

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/function_ref.h"
#include "core/base/json_read.h"
#include "core/component/property_value.h"
#include "core/property/property.h"
#include "core/types/entity.h"
#include "core/types/keyframe.h"

namespace quorble::core {

class EvaluationContext;
class JsonWriter;

struct ShapeContent;
struct PathContent;
struct SolidContent;
struct TextContent;
struct ImageContent;
struct VideoContent;
struct AudioContent;
struct ParticleContent;
struct AdjustmentContent;
struct PrecompositionContent;
struct NullContent;

// The kind's position is its kind index: the evaluated hash begins with it
// and every per-kind table follows it.
enum class ContentKind : std::uint8_t {
  Shape,
  Path,
  Solid,
  Text,
  Image,
  Video,
  Audio,
  Particle,
  Adjustment,
  Precomposition,
  Null,
};

inline constexpr std::size_t kContentKindCount = 11;

// The record type a kind wraps, and back.
template <class K>
inline constexpr ContentKind kContentKindOf = ContentKind{255};
template <> inline constexpr ContentKind kContentKindOf<ShapeContent> = ContentKind::Shape;
template <> inline constexpr ContentKind kContentKindOf<PathContent> = ContentKind::Path;
template <> inline constexpr ContentKind kContentKindOf<SolidContent> = ContentKind::Solid;
template <> inline constexpr ContentKind kContentKindOf<TextContent> = ContentKind::Text;
template <> inline constexpr ContentKind kContentKindOf<ImageContent> = ContentKind::Image;
template <> inline constexpr ContentKind kContentKindOf<VideoContent> = ContentKind::Video;
template <> inline constexpr ContentKind kContentKindOf<AudioContent> = ContentKind::Audio;
template <> inline constexpr ContentKind kContentKindOf<ParticleContent> = ContentKind::Particle;
template <> inline constexpr ContentKind kContentKindOf<AdjustmentContent> = ContentKind::Adjustment;
template <>
inline constexpr ContentKind kContentKindOf<PrecompositionContent> = ContentKind::Precomposition;
template <> inline constexpr ContentKind kContentKindOf<NullContent> = ContentKind::Null;

// The stored key of a kind: "shape", "path", ..., "null".
std::string_view content_kind_key(ContentKind kind) noexcept;
// The kind's name as headings and messages show it: "Shape", "Path", ...,
// "Precomposition", "Null"; "Unknown" for a value outside the kinds.
std::string_view content_kind_name(ContentKind kind) noexcept;
// The kind whose stored key is `name`, or that key with only its first
// letter capitalised ("Shape"); byte-exact, nothing for any other text.
std::optional<ContentKind> find_content_kind(std::string_view name) noexcept;

// One entry of a kind's static property list. `flags` is reserved and zero
// for every content property.
struct PropertyInfo {
  std::string_view name;
  std::uint64_t flags = 0;
};

// The property names of a kind in declaration order (none for null);
// constant data derived from each kind's field list.
std::span<const PropertyInfo> content_property_infos(ContentKind kind) noexcept;

class Content {
 public:
  // A fresh content of the kind named by its stored key or its capitalised
  // form, with that kind's defaults; nothing for any other text.
  static std::optional<Content> create_default(std::string_view kind_name);
  static Content create_default(ContentKind kind);

  // Wraps a record (any of the eleven record types).
  template <class K>
    requires(kContentKindOf<K> != ContentKind{255})
  explicit Content(K record) : kind_(kContentKindOf<K>), record_(new K(std::move(record))) {}

  // Copies are deep: the copy shares no storage with its source.
  Content(const Content& other);
  Content(Content&& other) noexcept;
  Content& operator=(const Content& other);
  Content& operator=(Content&& other) noexcept;
  ~Content();

  Content clone() const { return *this; }

  ContentKind kind() const noexcept { return kind_; }
  std::size_t kind_index() const noexcept { return static_cast<std::size_t>(kind_); }

  // The record, if it is of type K.
  template <class K>
  K* get_if() noexcept {
    return kind_ == kContentKindOf<K> ? static_cast<K*>(record_) : nullptr;
  }
  template <class K>
  const K* get_if() const noexcept {
    return kind_ == kContentKindOf<K> ? static_cast<const K*>(record_) : nullptr;
  }
  // The untyped record.
  void* record() noexcept { return record_; }
  const void* record() const noexcept { return record_; }

  // ---- stored form ------------------------------------------------------------------
  // {"<key>": record}, the key always lower-case; the value tree keeps every
  // object's keys sorted. A failing property fails the whole write.
  JsonResult<Json> serialize() const;
  // Appends the text of serialize()'s tree through the writer (keys in
  // byte order), made without the tree.
  JsonResult<void> serialize(JsonWriter& writer) const;
  // A single-key object keyed by a kind's stored key or its capitalised
  // form; else "Content must be an externally tagged object", "Content must
  // contain exactly one variant" or "unknown Content variant '<key>'". The
  // record reader's failure is passed on unchanged.
  static JsonResult<Content> deserialize(const Json& value);

  // The kind's static property list (content_property_infos).
  std::span<const PropertyInfo> animatable_properties() const noexcept;

  // ---- keyframes and metadata -------------------------------------------------------
  std::optional<std::vector<Keyframe>> get_keyframes(std::string_view name) const;
  bool has_keyframes(std::string_view name) const;
  // A keyframe whose time, value or easing is not finite is refused.
  void apply_keyframe(std::string_view name, const Keyframe& keyframe);
  void remove_keyframe(std::string_view name, double time);
  void shift_keyframes(std::string_view name, double offset);
  std::optional<PropertyMetadata> get_property_metadata(std::string_view name) const;

  // ---- evaluated values -----------------------------------------------------------
  // Bakes the values at `time` (the time the caller evaluates the context
  // at) into this discardable copy, as the kind states.
  void apply_cached_values(EntityId layer, const EvaluationContext& ctx, double time);
  // SipHash-1-3 (zero keys) over the kind index as u64 and then the kind's
  // evaluated values.
  std::uint64_t compute_evaluated_hash_with_ctx(const EvaluationContext& ctx, EntityId layer,
                                                double time) const;

  // ---- property access by name (base values) --------------------------------------
  std::optional<float> get_property(std::string_view name) const;
  std::optional<bool> get_property_bool(std::string_view name) const;
  std::optional<std::string> get_property_string(std::string_view name) const;
  // Non-finite numbers are refused (the old value stays).
  void set_base_f32(std::string_view name, float value);
  // Integers are stored exactly.
  void set_base_u32(std::string_view name, std::uint32_t value);
  void set_base_bool(std::string_view name, bool value);
  void set_base_string(std::string_view name, std::string value);
  bool set_property_expression(std::string_view name, std::optional<std::string> text);
  // The first of: number (flags, integers and enums as numbers; a channel
  // of a compound value), flag, text, colour, colour value, 2-D vector,
  // integer. Never Vec3.
  std::optional<PropertyValue> get_property_unified(std::string_view name) const;

  // ---- typed views and accessors (the closure runs at most once; true when it ran) --
  bool view_property_f32(std::string_view name, FunctionRef<void(const Property<float>&)> fn) const;
  // Edits one number or one channel of a compound value, keyframes and
  // expression included; the channel is written back.
  bool access_property_f32(std::string_view name, FunctionRef<void(Property<float>&)> fn);
  bool view_property_u32(std::string_view name,
                         FunctionRef<void(const Property<std::uint32_t>&)> fn) const;
  bool view_property_bool(std::string_view name, FunctionRef<void(const Property<bool>&)> fn) const;
  bool view_property_vec2(std::string_view name, FunctionRef<void(const Property<Vec2>&)> fn) const;
  bool view_property_color(std::string_view name,
                           FunctionRef<void(const Property<Color>&)> fn) const;
  bool view_property_color_value(std::string_view name,
                                 FunctionRef<void(const Property<ColorValue>&)> fn) const;
  bool view_property_string(std::string_view name,
                            FunctionRef<void(const Property<std::string>&)> fn) const;

  // Exact: floats by value, texts by bytes; evaluation caches never count.
  friend bool operator==(const Content& a, const Content& b);

 private:
  Content(ContentKind kind, void* record) noexcept : kind_(kind), record_(record) {}

  ContentKind kind_;
  void* record_;  // owned; null only after a move
};

}  // namespace quorble::core
