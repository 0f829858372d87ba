#pragma once

// One timeline of layers inside a project: its settings, its layers (entity
// store, component stacks, metadata), their order and parent links, and
// what makes evaluating and rendering it fast (version tracker, evaluation
// caches, cached render graph, layer hash cache). A composition is used by
// one thread at a time; workers own copies. Reading queries fill the
// caches, which are single-threaded mutable cells.
//
// The operations are split by concern over composition.cpp (settings,
// copy, cache resets), entity_api.cpp (layers and component stacks),
// versioning.cpp (version bumps) and property_api.cpp (properties by name).
//
// The seam with evaluation is one-way: core/evaluation reads the
// composition, and nothing in core/composition includes core/evaluation.
// The composition owns the evaluation's state (evaluator.h,
// dependency_manager.h here) and declares the reads that need a value at a
// time (transforms, content and effects at a time, hit tests, version
// hashes, remapped time); those members are defined in
// core/evaluation/composition_*_api.cpp, on top of the evaluation context.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>
#include <unordered_set>

#include "core/base/function_ref.h"
#include "core/components/effect/impls/transform_matrix.h"
#include "core/component/property_value.h"
#include "core/composition/composition_queries.h"
#include "core/composition/entity_manager.h"
#include "core/composition/instance_token.h"
#include "core/composition/lru_map.h"
#include "core/composition/scene_graph.h"
#include "core/composition/version_tracker.h"
#include "core/composition/dependency_manager.h"
#include "core/composition/evaluator.h"

namespace quorble::core {

class ProjectAssetManager;
struct RenderGraph;
struct RenderGraphStaticPlan;
struct MaskEffect;
struct BlendEffect;
struct Shape;
class Vec3Property;
class EvaluationContext;
struct PathStack;
struct PathSegment;

// The composition's settings; also the keys of its stored settings.
struct CompositionConfig {
  std::uint32_t width = 1920;
  std::uint32_t height = 1080;
  std::uint32_t frame_rate = 60;
  double duration = 30.0;
  bool msaa_enabled = true;
  std::uint32_t msaa_sample_count = 4;
  bool motion_blur_enabled = true;
  std::uint32_t motion_blur_samples = 16;
  float motion_blur_shutter_angle = 180.0f;
  std::array<float, 3> camera_position = {0.0f, 0.0f, 1158.0f};
  std::array<float, 3> camera_rotation_deg = {0.0f, 0.0f, 0.0f};
  float camera_fov_deg = 50.0f;

  bool operator==(const CompositionConfig&) const = default;
};

// The render graph the frame pipeline last built, valid while both stamps
// equal the composition's current values.
struct RenderGraphCacheEntry {
  std::uint64_t global_version = 0;
  std::uint64_t structure_version = 0;
  std::shared_ptr<const RenderGraph> graph;
  std::shared_ptr<const RenderGraphStaticPlan> static_plan;
  std::optional<std::vector<EntityId>> layers;
  std::uint8_t scope = 0;
};

// A memoised layer version hash with the inputs it was made from.
struct LayerHashCacheEntry {
  std::optional<std::uint64_t> global_stamp;
  std::uint64_t transform_version = 0;
  std::uint64_t content_version = 0;
  std::uint64_t effect_version = 0;
  std::uint64_t property_change_count = 0;
  std::uint64_t motion_blur_hash = 0;
  std::uint64_t asset_hash = 0;
  std::uint64_t input_hash = 0;
  std::uint64_t hash = 0;
};

using LayerHashCache = LruMap<LayerTimeKey, LayerHashCacheEntry, LayerTimeKeyHash>;
inline constexpr std::size_t kLayerHashCacheCapacity = 131072;

// Reads a media file's duration in seconds; installed by the project.
using DurationLoader = std::function<std::optional<float>(const std::string& path)>;

// One matrix of a motion-blur sample: the layer's global matrix at the
// sample time and its weight in the blend.
struct MotionBlurSample {
  Mat4 matrix = Mat4::identity();
  float weight = 0.0f;
};

// A layer whose pixels another layer reads, at the time it is read; `hash`
// is filled in when the dependency's own hash is computed.
struct LayerHashDependency {
  EntityId entity;
  double time = 0.0;
  std::uint64_t hash = 0;
};

// (layer, bit pattern of the time) pairs on the current path of a frame
// hash; a pair met again is a dependency cycle.
using LayerHashVisiting = std::unordered_set<LayerTimeKey, LayerTimeKeyHash>;

// Whether a point in layer-local coordinates falls inside the control-point
// bounds of the segments, grown by `margin` (NaN or negative counts as 0)
// and widened to at least 10 units per axis. No segments or bounds that are
// not finite: never.
bool path_bounds_hit(std::span<const PathSegment> segments, float x, float y, float margin);

struct CompositionError {
  std::string message;
};

// Whether a name means a field of the layer transform: at most one of
// "LayerTransform.", "Transform(effect).", "Transform.", "TransformEffect."
// and then exactly opacity, scale, position, rotation, lock_scale or
// anchor_point.
bool is_transform_property_name(std::string_view name) noexcept;

class Composition final : public CompositionQueries {
 public:
  // A new composition has an empty asset registry of its own until a
  // project hands it the project's registry.
  Composition();
  // Deep copy of everything the composition owns, caches included (the
  // layer hash cache keeps its recency order); the duration loader is
  // shared.
  Composition(const Composition&) = default;
  Composition& operator=(const Composition&) = default;
  Composition(Composition&&) noexcept = default;
  Composition& operator=(Composition&&) noexcept = default;

  std::uint32_t id = 0;
  std::string name = "Untitled";
  CompositionConfig config;
  std::optional<std::pair<double, double>> in_out_range;
  bool loop_enabled = false;
  EntityManager entity_manager;
  SceneGraph scene_graph;
  mutable Evaluator evaluator;
  VersionTracker version_tracker;
  std::uint64_t animated_properties_version = 0;
  DependencyManager dependency_manager;
  std::vector<EntityId> created_layers;
  std::optional<EntityId> last_created_layer;
  double current_time = 0.0;
  mutable std::optional<RenderGraphCacheEntry> render_graph_cache;
  std::uint64_t structure_version = 0;
  mutable LayerHashCache layer_hash_cache{kLayerHashCacheCapacity};
  // Shared with the project and its other compositions; copies share it.
  std::shared_ptr<ProjectAssetManager> asset_manager;
  std::shared_ptr<const DurationLoader> duration_loader;
  // This composition among all live ones (copies get their own).
  InstanceToken instance;

  // ---- cache resets ---------------------------------------------------------------
  // After changes that can affect any layer's rendering: empties the layer
  // hash cache, render hashes, name lookups, the active-layer timeline, the
  // property-location and cache-version memos, the lookup index and the
  // cached render graph. structure_version stays.
  void clear_render_caches();
  // After a change of the layer set, order, parenting, a stack, metadata,
  // keyframe set or expression: raises structure_version (saturating) and
  // drops the render graph and the caches built on the structure. The layer
  // hash cache stays.
  void invalidate_render_graph();

  // ---- layers ---------------------------------------------------------------------
  // A layer on top of the order under the name made unique; its entity and
  // its metadata bear that same name. The null id, nothing changed, when the
  // name is not valid UTF-8 or no layer identity could be made.
  EntityId create_entity(std::string name);
  // `name`, or "name N" for the first N = 1, 2, ... that no live entity
  // other than `ignore` bears.
  std::string generate_unique_layer_name(std::string_view base,
                                         std::optional<EntityId> ignore = std::nullopt) const;
  bool remove_entity(EntityId layer);
  std::vector<EntityId> all_entities() const;
  std::size_t entity_count() const;
  std::optional<EntityId> get_parent(EntityId layer) const;
  // Refused (an error, nothing changed) when the link would make the layer
  // its own ancestor; evaluation, hashing and hit testing walk these links.
  tl::expected<void, CompositionError> set_parent(EntityId layer, std::optional<EntityId> parent);
  tl::expected<void, CompositionError> reorder_layer(std::size_t from, std::size_t to);
  std::optional<std::size_t> get_layer_index(EntityId layer) const;
  const LayerMetadata* get_layer(EntityId layer) const;
  const LayerMetadata* get_layer_properties(EntityId layer) const { return get_layer(layer); }
  // A name other than the layer's current one renames the layer everywhere
  // it is referred to by name (expressions, mask settings, mask effects), so
  // the entity and its metadata keep bearing one name. Refused, nothing
  // changed, when the name or the mask layer's name is not valid UTF-8, or
  // when expressions refer to the layer and the new name holds both quote
  // characters: the expression language has no escapes, so no reference
  // could name it.
  tl::expected<void, CompositionError> set_layer(EntityId layer, LayerMetadata metadata);
  void set_persistent_id(EntityId layer, std::string persistent_id);
  // The lookup index, rebuilt when global_version has moved since it was
  // built.
  const LayerLookupIndex& layer_lookup_index() const;

  // ---- activity, solo and name lookup ------------------------------------------------
  // A layer without metadata is always active; otherwise it must be visible,
  // start_time <= t < start_time + duration, and soloed while `any_solo`.
  bool is_layer_active_at_with_solo(EntityId layer, bool any_solo, double t) const;
  void ensure_active_layer_timeline() const;
  bool is_any_layer_soloed() const;
  bool is_layer_active_at(EntityId layer, double t) const;
  bool is_layer_active(EntityId layer) const { return is_layer_active_at(layer, current_time); }
  // The layers active at t, top first. Playback forwards applies only the
  // span edges crossed since the previous call.
  void fill_active_layer_ids_at(std::vector<EntityId>& out, double t) const;
  void fill_visible_layer_order(std::vector<EntityId>& out) const;
  // The first ordered layer of that name active at t, else the first
  // ordered one, else the store's first entity of that name.
  std::optional<EntityId> find_entity_by_name_at(std::string_view name, double t) const;
  void normalize_precomposition_time_offsets();
  // Durations are loaded once per path; a failed load is remembered.
  std::optional<float> get_or_load_media_duration(const std::string& path) const;

  // ---- component stack ---------------------------------------------------------------
  // Edits record their kind even on a layer without a stack where the
  // operation says so (the value is then discarded).
  void add_component(EntityId layer, LayerComponent component);
  // A precomposition's positive time offset moves into the layer's start.
  void set_content(EntityId layer, Content content);
  // Before the motion blur; particle effects are refused without a trace.
  void add_effect(EntityId layer, Effect effect);
  // Replaces every effect and direct mask with the list, every entry kept.
  void set_effects(EntityId layer, std::vector<Effect> effects);
  void upsert_effect(EntityId layer, Effect effect);
  // By position among the stack's direct masks and effects.
  void remove_effect(EntityId layer, std::size_t effect_index);
  void remove_effect_variant(EntityId layer, const Effect& kind);
  // 0, 1: nothing; 2: every direct mask; 3: every effect and direct mask;
  // 4 and above: motion blur.
  void remove_component(EntityId layer, std::uint8_t kind_code);
  void set_motion_blur(EntityId layer, MotionBlurComponent motion_blur);
  void remove_motion_blur(EntityId layer);
  void set_transform_effect(EntityId layer, TransformEffect transform);
  void set_transform(EntityId layer, const Transform& transform);
  void set_component_stack(EntityId layer, ComponentStack stack);
  void ensure_transform_effect(EntityId layer);
  // Image, video and audio contents naming asset `old_id` (whole decimal
  // text) are pointed at `new_id`.
  void remap_asset_id(std::uint64_t old_id, std::uint64_t new_id);
  // Precompositions nesting composition `old_id` are pointed at `new_id`.
  // Asset and composition ids are separate numberings, so the two remaps
  // never touch each other's contents.
  void remap_composition_id(std::uint32_t old_id, std::uint32_t new_id);

  std::optional<Content> get_content_raw(EntityId layer) const;
  std::optional<Shape> get_shape_cloned(EntityId layer) const;
  std::optional<MaskEffect> get_mask_effect(EntityId layer) const;
  std::optional<BlendEffect> get_blend_effect(EntityId layer) const;
  std::optional<MotionBlurComponent> get_motion_blur(EntityId layer) const;
  std::optional<TransformEffect> get_transform_effect(EntityId layer) const;
  std::optional<Transform> get_transform_raw(EntityId layer) const;

  // ---- transforms, camera and projection ---------------------------------------------
  // Base values of the layer transform (or, without one, of the first
  // transform effect), replaced by whatever the property cache already holds
  // for current_time; evaluates nothing.
  std::optional<Transform> get_transform(EntityId layer) const;
  Mat4 compute_global_matrix_at(EntityId layer, double t) const;
  // Through the camera for a 3-D layer, else orthographic over the frame.
  Mat4 layer_projection_matrix_at(EntityId layer, std::uint32_t width, std::uint32_t height,
                                  double t) const;
  Mat4 camera_view_projection_matrix_at(std::uint32_t width, std::uint32_t height, double t) const;
  std::vector<MotionBlurSample> sample_motion_blur_transforms(EntityId layer,
                                                              std::uint32_t sample_count, double t,
                                                              float shutter_angle_deg) const;
  float evaluate_at_ctx(const EvaluationContext& ctx, EntityId layer, std::string_view name,
                        double t) const;

  // ---- hit testing ---------------------------------------------------------------------
  // Whether a point in composition coordinates falls on the layer at
  // current_time; width and height are the composition's frame size.
  bool hit_test(EntityId layer, std::uint32_t width, std::uint32_t height, float x, float y) const;
  // The last layer of the layer order bearing exactly that name.
  std::optional<EntityId> find_render_layer_by_name(std::string_view name) const;

  // ---- component stack reads at a time ------------------------------------------------
  // Effects and direct masks in stack order, direct-mask paths resolved at t;
  // none only without a stack.
  std::optional<std::vector<Effect>> resolved_processing_effects_at(EntityId layer,
                                                                    double t) const;
  // What the renderer draws: particle effects dropped, a particle layer's own
  // effect first; none when empty.
  std::optional<std::vector<Effect>> get_render_effects_at(EntityId layer, double t) const;
  std::optional<std::vector<Effect>> get_effects(EntityId layer) const;
  // A copy of the first content with every animated value at t.
  std::optional<Content> get_content_at(EntityId layer, double t) const;

  // ---- compound path properties -----------------------------------------------------
  std::optional<PathStack> get_path_stack_at(EntityId layer, double t) const;
  // Follows path links (Layer("name").property expressions) across layers;
  // a link that closes a cycle gives none.
  std::optional<PathStack> evaluate_compound_path_property(EntityId layer, std::string_view name,
                                                           double t) const;

  // ---- time remapping -------------------------------------------------------------------
  double compute_remapped_time(EntityId layer, double t) const;
  double composition_transform_time_at(EntityId layer, double t) const;

  // ---- version hashes -------------------------------------------------------------------
  std::uint64_t compute_frame_version_hash(double t) const;
  std::uint64_t compute_layer_full_version_hash_inner(EntityId layer, LayerHashVisiting& visiting,
                                                      double t) const;
  std::uint64_t compute_layer_texture_version_hash_ctx(const EvaluationContext& ctx,
                                                       EntityId layer, double t) const;
  std::uint64_t compute_layer_content_version_hash_ctx(const EvaluationContext& ctx,
                                                       EntityId layer, double t) const;
  std::uint64_t compute_effect_version_hash_ctx(const EvaluationContext& ctx, EntityId layer,
                                                double t) const;
  std::uint64_t particle_birth_rate_track_hash(EntityId layer) const;
  std::vector<double> layer_hash_time_dependencies(EntityId layer, double t) const;
  std::vector<LayerHashDependency> layer_hash_pixel_dependencies(EntityId layer, double t) const;

  // ---- version bumps --------------------------------------------------------------
  void increment_local_version(EntityId layer, LocalVersionKind kind);
  void increment_local_version_for_value_change(EntityId layer, LocalVersionKind kind);
  void increment_property_version(EntityId layer, PropertyId property, std::string_view name);
  void increment_property_version_for_change(EntityId layer, std::string_view name);
  void increment_property_version_for_address(const PropertyAddress& address);
  void mark_property_dirty(EntityId layer, std::string_view name);
  void invalidate_property_evaluation_caches();
  std::uint64_t get_property_version(EntityId layer, std::string_view name) const;
  // The newest stamp over every name an expression's reference `name` may be
  // filed under; 0 when none was ever bumped.
  std::uint64_t expression_property_version(EntityId layer, std::string_view name) const;

  // ---- property addresses, scopes and names ------------------------------------------
  std::optional<std::string> effect_property_scope(EntityId layer, std::size_t effect_index) const;
  std::optional<std::size_t> effect_property_scope_index(EntityId layer,
                                                         std::size_t effect_index) const;
  std::optional<std::string> effect_property_expression_path(EntityId layer,
                                                             std::size_t effect_index,
                                                             std::string_view field) const;
  std::string stack_property_name(EntityId layer, std::string_view name) const;
  std::optional<PropertyValueType> get_property_value_type(EntityId layer,
                                                           std::string_view name) const;
  std::pair<std::string, PropertyValueType> get_property_base_name_and_type(
      EntityId layer, std::string_view name) const;
  bool is_dimension_split(EntityId layer, std::string_view name) const;

  // ---- typed property access by name ------------------------------------------------
  // The callback runs at most once on the property the first claiming
  // component holds under the name (of the member's value type); a run is
  // recorded with the kind of the component written. A float access to a
  // layer-transform field no component claims as a float makes the layer
  // transform first.
  void access_float_property_by_name(EntityId layer, std::string_view name,
                                     FunctionRef<void(Property<float>&)> fn);
  void access_bool_property_by_name(EntityId layer, std::string_view name,
                                    FunctionRef<void(Property<bool>&)> fn);
  void access_vec2_property_by_name(EntityId layer, std::string_view name,
                                    FunctionRef<void(Property<Vec2>&)> fn);
  void access_vec3_property_by_name(EntityId layer, std::string_view name,
                                    FunctionRef<void(Vec3Property&)> fn);
  void access_color_property_by_name(EntityId layer, std::string_view name,
                                     FunctionRef<void(Property<Color>&)> fn);
  void access_color_value_property_by_name(EntityId layer, std::string_view name,
                                           FunctionRef<void(Property<ColorValue>&)> fn);
  void access_string_property_by_name(EntityId layer, std::string_view name,
                                      FunctionRef<void(Property<std::string>&)> fn);
  std::optional<PropertyValue> get_property_unified(EntityId layer, std::string_view name) const;
  // Writes a base value. Recorded even when the component ignores the
  // value's type; values that are not finite change nothing.
  void set_property_unified_by_name(EntityId layer, std::string_view name, PropertyValue value);
  // Writes a keyframe at `time` when the property is animated, else the
  // base value. A time that is not finite is refused with "Keyframe time
  // must be finite" and changes nothing, the base value included.
  tl::expected<void, CompositionError> apply_property_value_by_name(EntityId layer,
                                                                    std::string_view name,
                                                                    PropertyValue value,
                                                                    double time);
  tl::expected<void, CompositionError> apply_property_value_by_address(
      const PropertyAddress& address, PropertyValue value, double time);
  // Files an evaluated text for the property at current_time under its
  // current cache version, replacing any text stored under the same key.
  // Not an edit: nothing is recorded.
  void set_computed_value_string(EntityId layer, std::string_view name, std::string text) const;

  // ---- keyframes by address ----------------------------------------------------------
  // The first stack entry (component scan) that has keyframes under the name.
  std::optional<std::vector<Keyframe>> get_keyframes(EntityId layer, std::string_view name) const;
  bool has_keyframes(EntityId layer, std::string_view name) const;
  // At the first entry that knows the property; a change of whether it has
  // keyframes at all raises animated_properties_version.
  void apply_keyframe_address_internal(const PropertyAddress& address, const Keyframe& keyframe);
  void remove_keyframe_address(const PropertyAddress& address, double time);
  // Content properties by bare name, layer transform channels as
  // "LayerTransform.<field><suffix>", effects as "Type[n].<field><suffix>";
  // direct masks and motion blur are not listed.
  std::vector<std::pair<std::string, std::vector<Keyframe>>> collect_all_keyframes(
      EntityId layer) const;
  void shift_all_keyframes(EntityId layer, double offset);
  // The callback returns whether it changed the track; only then is the
  // change recorded.
  void access_scalar_keyframe_track_mut_address(const PropertyAddress& address,
                                                FunctionRef<bool(Property<float>&)> fn);

  // ---- expressions by property name ------------------------------------------------
  // The expression of the named property: a shape, path or direct-mask
  // "paths" first, then the first component that knows the field, then the
  // layer transform's rotation z and fields, then the texts kept by name.
  std::optional<std::string> get_expression(EntityId layer, std::string_view name) const;
  // Every expression of the layer, keyed by the name that reaches it
  // (content fields bare, "opacity", "position_x", "Blur[0].radius"), then
  // the texts kept by name.
  std::map<std::string, std::string> collect_all_expressions(EntityId layer) const;
  // A 2-D layer's unsplit rotation keeps its expression on rotation_z.
  std::string expression_property_for_storage(EntityId layer, std::string_view name) const;
  // "LayerTransform.opacity", "Blur[1].radius", "Content.fill_color.r".
  std::string expression_property_path(EntityId layer, std::string_view name) const;
  // Layer("<name>").<path>, the layer's stored name ("Layer" when gone) in
  // double quotes, or in single quotes when it holds a double quote. The
  // expression language has no escapes, so a name holding both quote
  // characters cannot be referred to: an error.
  tl::expected<std::string, CompositionError> format_layer_property_reference(
      EntityId layer, std::string_view name) const;

  // ---- setting and removing expressions ---------------------------------------------
  // Stores a copy of `text` (an empty text is a present expression) on the
  // property the name reaches; a 2-D layer's unsplit rotation stores it on
  // rotation_z. The change is recorded even when no property took it.
  void set_expression(EntityId layer, std::string_view name, std::string_view text);
  // Makes the expression absent, also the one kept by name for the layer.
  void remove_expression(EntityId layer, std::string_view name);

  // ---- CompositionQueries -----------------------------------------------------------
  std::uint32_t composition_id() const override { return id; }
  bool is_dimension_split_for_scope(EntityId layer, std::optional<std::string_view> scope,
                                    std::string_view base) const override;
  bool is_property_true(EntityId layer, std::string_view name) const override;
  const LayerMetadata* layer_metadata(EntityId layer) const override { return get_layer(layer); }

 private:
  // Render hashes, bump, bounds: the common tail of structure edits that
  // touch one layer's transform (parenting, removing a parent).
  void bump_transform_of(EntityId layer);
  // The component claiming `name` by the metadata test, with its type.
  struct MetadataClaim {
    std::size_t index;
    std::string field;
    PropertyValueType type;
  };
  std::optional<MetadataClaim> claim_by_metadata(EntityId layer, std::string_view name) const;
  tl::expected<void, CompositionError> rename_layer(EntityId layer, const std::string& from,
                                                    const std::string& to);
  // The expression write shared by set_expression and remove_expression.
  void write_expression(EntityId layer, std::string_view name,
                        const std::optional<std::string>& text);
  template <class P>
  void access_typed(EntityId layer, std::string_view name, PropertyValueType type,
                    FunctionRef<void(P&)> fn);
};

}  // namespace quorble::core
