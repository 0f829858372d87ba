#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/base/hash.h"
#include "core/components/content/content.h"
#include "core/components/content/image.h"
#include "core/components/content/particle.h"
#include "core/components/content/path.h"
#include "core/components/content/shape.h"
#include "core/components/content/video.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/distort.h"
#include "core/components/effect/impls/generate.h"
#include "core/components/effect/impls/time_text_control.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/layer_component.h"
#include "core/components/motion_blur.h"
#include "core/composition/composition.h"
#include "core/composition/version_hash_writers.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/transforms.h"
#include "core/project/asset_registry.h"
#include "core/project/media_time.h"
#include "core/video/sample_timestamps.h"

namespace quorble::core {
namespace {

// The settings part of every frame hash, written the way the preview cache
// expects it.
std::uint64_t settings_only_hash(const CompositionConfig& c) {
  Hasher h;
  h.write_u32(c.frame_rate);
  h.write_f64(c.duration);
  h.write_u8(c.motion_blur_enabled ? 1 : 0);
  h.write_u32(c.motion_blur_samples);
  h.write_f32(c.motion_blur_shutter_angle);
  return h.finish();
}

std::uint64_t layer_hash(const Composition& comp, EntityId layer, double t) {
  LayerHashVisiting visiting;
  const std::uint64_t hash = comp.compute_layer_full_version_hash_inner(layer, visiting, t);
  EXPECT_TRUE(visiting.empty()) << "a finished layer hash leaves its pair in the visiting set";
  return hash;
}

std::uint64_t content_hash(const Composition& comp, EntityId layer, double t) {
  return comp.compute_layer_content_version_hash_ctx(CompositionContext(comp, t), layer, t);
}

std::uint64_t texture_hash(const Composition& comp, EntityId layer, double t) {
  return comp.compute_layer_texture_version_hash_ctx(CompositionContext(comp, t), layer, t);
}

void set_metadata(Composition& comp, EntityId layer, auto&& edit) {
  LayerMetadata m = *comp.get_layer(layer);
  edit(m);
  ASSERT_TRUE(comp.set_layer(layer, m));
}

Effect effect_with(std::string_view kind, std::string_view field, float value) {
  Effect e = *Effect::create_default(kind);
  e.set_base_f32(field, value);
  return e;
}

TEST(CompositionFrameHashTest, WithoutActiveLayersOnlyTheSettingsCount) {
  Composition comp;
  const EntityId late = comp.create_entity("Late");
  set_metadata(comp, late, [](LayerMetadata& m) { m.start_time = 20.0; });
  const double t = 1.0;
  const std::uint64_t base = comp.compute_frame_version_hash(t);
  EXPECT_EQ(base, settings_only_hash(comp.config));

  comp.config.width = 640;
  comp.config.height = 360;
  comp.config.msaa_sample_count = 1;
  comp.config.camera_fov_deg = 20.0f;
  EXPECT_EQ(comp.compute_frame_version_hash(t), base);

  comp.config.frame_rate = 24;
  EXPECT_NE(comp.compute_frame_version_hash(t), base);
  EXPECT_EQ(comp.compute_frame_version_hash(t), settings_only_hash(comp.config));
}

TEST(CompositionFrameHashTest, AudioLayersNeverContribute) {
  Composition comp;
  const EntityId audio = comp.create_entity("Music");
  comp.set_content(audio, Content::create_default(ContentKind::Audio));
  EXPECT_EQ(comp.compute_frame_version_hash(0.5), settings_only_hash(comp.config));

  comp.set_property_unified_by_name(audio, "opacity", PropertyValue(0.25f));
  set_metadata(comp, audio, [](LayerMetadata& m) { m.blend_mode = BlendMode::Multiply; });
  EXPECT_EQ(comp.compute_frame_version_hash(0.5), settings_only_hash(comp.config));
}

TEST(CompositionFrameHashTest, AnEditChangesTheFrameHashAndAnUnchangedFrameRepeats) {
  Composition comp;
  const EntityId a = comp.create_entity("A");
  const EntityId b = comp.create_entity("B");
  const double t = 1.0;
  const std::uint64_t before = comp.compute_frame_version_hash(t);
  EXPECT_NE(before, settings_only_hash(comp.config));
  EXPECT_EQ(comp.compute_frame_version_hash(t), before);

  const std::uint64_t a_before = layer_hash(comp, a, t);
  comp.set_property_unified_by_name(b, "opacity", PropertyValue(0.5f));
  const std::uint64_t after = comp.compute_frame_version_hash(t);
  EXPECT_NE(after, before);
  EXPECT_EQ(layer_hash(comp, a, t), a_before) << "B's edit reached A's hash";

  // The same state hashes the same whether the memo is warm or cold.
  comp.clear_render_caches();
  EXPECT_EQ(comp.compute_frame_version_hash(t), after);
}

TEST(CompositionFrameHashTest, EachShownLayerIsWrittenAsItsKeyThenItsHash) {
  Composition comp;
  // A reused slot gives a version above 1, so both halves of the key count.
  ASSERT_TRUE(comp.remove_entity(comp.create_entity("Removed")));
  const EntityId first = comp.create_entity("First");
  const EntityId second = comp.create_entity("Second");
  ASSERT_GT(first.version(), 1u);
  const double t = 0.5;

  // The key puts the slot index in the high half: the preview cache on disk
  // holds frames named by exactly these bytes.
  // A new layer goes on top: the order is Second, First.
  ASSERT_EQ(comp.scene_graph.layer_order, (std::vector{second, first}));
  Hasher expected;
  for (const EntityId layer : {second, first}) {
    expected.write_u64((static_cast<std::uint64_t>(layer.index()) << 32) | layer.version());
    expected.write_u64(layer_hash(comp, layer, t));
  }
  expected.write_u32(comp.config.frame_rate);
  expected.write_f64(comp.config.duration);
  expected.write_u8(comp.config.motion_blur_enabled ? 1 : 0);
  expected.write_u32(comp.config.motion_blur_samples);
  expected.write_f32(comp.config.motion_blur_shutter_angle);
  comp.clear_render_caches();
  EXPECT_EQ(comp.compute_frame_version_hash(t), expected.finish());
}

TEST(CompositionLayerHashTest, TheLayerHashWritesEachInputInItsOrderAndWidth) {
  struct Case {
    const char* what;
    bool camera;
    bool blur_component;
  };
  for (const Case c : {Case{"plain 3-D layer", false, false},
                       Case{"camera layer with motion blur", true, true}}) {
    Composition comp;
    comp.config.motion_blur_enabled = true;
    comp.config.motion_blur_samples = 4;
    comp.config.motion_blur_shutter_angle = 270.0f;
    const EntityId layer = comp.create_entity("L");
    set_metadata(comp, layer, [&](LayerMetadata& m) {
      m.blend_mode = BlendMode::Overlay;
      m.solo = true;
      m.is_3d_layer = !c.camera;
      m.is_camera_layer = c.camera;
      m.camera_fov_deg = 35.0f;
      m.mask_layer = "Nobody";
      m.mask_mode = MaskMode::InverseLuminance;
      m.motion_blur_enabled = true;
    });
    comp.set_property_unified_by_name(layer, "opacity", PropertyValue(0.25f));
    comp.set_expression(layer, "position", "time * 10");
    comp.set_expression(layer, "scale", "[1, 1]");
    comp.set_expression(layer, "opacity", "0.5");
    comp.dependency_manager.expressions[layer] = {
        {"width", "w"}, {"opacity", "o"}, {"anchor_point", "a"}};
    for (const auto& [source, mode] : {std::pair{"First", MaskMode::Luminance},
                                       std::pair{"Second", MaskMode::Alpha}}) {
      MaskEffect mask;
      mask.source.set_base(MaskSource{source});
      mask.mode.set_base(mode);
      mask.inverted.set_base(true);
      comp.add_effect(layer, Effect(mask));
    }
    for (const BlendMode mode : {BlendMode::Multiply, BlendMode::Screen}) {
      BlendEffect blend;
      blend.mode.set_base(mode);
      comp.add_effect(layer, Effect(blend));
    }
    if (c.blur_component) {
      MotionBlurComponent blur;
      blur.samples.set_base(12u);
      blur.shutter_angle.set_base(90.0f);
      comp.set_motion_blur(layer, blur);
    }
    const double t = 0.5;
    ASSERT_TRUE(comp.layer_hash_pixel_dependencies(layer, t).empty()) << c.what;
    ASSERT_TRUE(comp.layer_hash_time_dependencies(layer, t).empty()) << c.what;

    Hasher h;
    h.write_u64(texture_hash(comp, layer, t));
    h.write_f32(0.25f);
    for (const float v : evaluate_global_transform_at(CompositionContext(comp, t), layer, t).columns) {
      h.write_f32(v);
    }
    // A scalar-looking combined expression also stands for the Z channel.
    for (const char* name : {"position", "position_z"}) {
      h.write_str(name);
      h.write_str("time * 10");
    }
    h.write_str("scale");
    h.write_str("[1, 1]");
    h.write_str("opacity");
    h.write_str("0.5");
    for (const char* text : {"anchor_point", "a", "opacity", "o"}) h.write_str(text);
    h.write_u64(static_cast<std::uint64_t>(BlendMode::Overlay));
    h.write_u8(1);
    h.write_u8(1);
    h.write_str("3d-camera-metadata-v1");
    h.write_u8(c.camera ? 0 : 1);
    h.write_u8(c.camera ? 1 : 0);
    if (c.camera) h.write_f32(35.0f);
    h.write_str("Nobody");
    h.write_u8(static_cast<std::uint8_t>(MaskMode::InverseLuminance));
    h.write_u8(1);
    h.write_u8(1);
    h.write_u32(4);
    h.write_f32(270.0f);
    // The first mask effect, the last blend effect.
    h.write_str("First");
    h.write_u8(static_cast<std::uint8_t>(MaskMode::Luminance));
    h.write_u8(1);
    h.write_u8(static_cast<std::uint8_t>(BlendMode::Screen));
    if (c.blur_component) {
      h.write_u8(1);
      h.write_u32(12);
      h.write_f32(90.0f);
    } else {
      h.write_u8(0);
    }
    EXPECT_EQ(layer_hash(comp, layer, t), h.finish()) << c.what;
  }
}

TEST(CompositionLayerHashTest, MemoServesUnchangedLayersAndTheLayerIndexStampExpiresIt) {
  Composition comp;
  const EntityId user = comp.create_entity("Indexed");
  const EntityId plain = comp.create_entity("Plain");
  comp.dependency_manager.layer_reference_entities.insert(user);
  const double t = 0.5;
  const LayerTimeKey user_key{user, time_key(t)};
  const LayerTimeKey plain_key{plain, time_key(t)};

  const std::uint64_t user_hash = layer_hash(comp, user, t);
  layer_hash(comp, plain, t);
  ASSERT_NE(comp.layer_hash_cache.get(user_key), nullptr);
  EXPECT_EQ(comp.layer_hash_cache.get(user_key)->global_stamp,
            comp.structure_version + 31 * comp.version_tracker.global_version());
  EXPECT_FALSE(comp.layer_hash_cache.get(plain_key)->global_stamp.has_value());

  // A planted value proves the answer comes from the memo.
  comp.layer_hash_cache.get(user_key)->hash = 42;
  comp.layer_hash_cache.get(plain_key)->hash = 43;
  EXPECT_EQ(layer_hash(comp, user, t), 42u);
  EXPECT_EQ(layer_hash(comp, plain, t), 43u);

  // A settings command raises global_version without touching any layer.
  comp.version_tracker.increment_global_version();
  EXPECT_EQ(layer_hash(comp, user, t), user_hash);
  EXPECT_EQ(layer_hash(comp, plain, t), 43u);

  // Once no expression of the layer uses LayerIndex(, its entries carry no stamp.
  comp.dependency_manager.layer_reference_entities.erase(user);
  comp.layer_hash_cache.get(user_key)->hash = 42;
  EXPECT_EQ(layer_hash(comp, user, t), user_hash);
  EXPECT_FALSE(comp.layer_hash_cache.get(user_key)->global_stamp.has_value());
}

TEST(CompositionLayerHashTest, MasksNamingEachOtherTerminateWithTheCycleHash) {
  Composition comp;
  const EntityId a = comp.create_entity("A");
  const EntityId b = comp.create_entity("B");
  set_metadata(comp, a, [](LayerMetadata& m) { m.mask_layer = "B"; });
  set_metadata(comp, b, [](LayerMetadata& m) { m.mask_layer = "A"; });
  const double t = 1.0;

  ASSERT_EQ(comp.layer_hash_pixel_dependencies(a, t).size(), 1u);
  EXPECT_EQ(comp.layer_hash_pixel_dependencies(a, t)[0].entity, b);

  const std::uint64_t frame = comp.compute_frame_version_hash(t);
  EXPECT_EQ(comp.compute_frame_version_hash(t), frame);
  comp.clear_render_caches();
  EXPECT_EQ(comp.compute_frame_version_hash(t), frame);

  // Met again on its own path, a layer answers with its cycle hash and its
  // pair stays in the set.
  LayerHashVisiting visiting{{a, time_key(t)}};
  Hasher cycle;
  cycle.write_str("layer-hash-dependency-cycle-v1");
  write_layer_key(cycle, a);
  cycle.write_f64(t);
  cycle.write_u64(comp.version_tracker.get_local_version(a, LocalVersionKind::All));
  cycle.write_u64(comp.version_tracker.property_change_count(a));
  EXPECT_EQ(comp.compute_layer_full_version_hash_inner(a, visiting, t), cycle.finish());
  EXPECT_EQ(visiting.size(), 1u);

  // Each layer reads the other: a change of B reaches A's hash.
  const std::uint64_t a_before = layer_hash(comp, a, t);
  comp.set_property_unified_by_name(b, "opacity", PropertyValue(0.5f));
  EXPECT_NE(layer_hash(comp, a, t), a_before);
}

TEST(CompositionLayerHashTest, ParentsAndPropertiesReadFromOtherLayersExpireTheMemo) {
  struct Case {
    const char* what;
    void (*link)(Composition&, EntityId layer, EntityId other);
  };
  const Case cases[] = {
      {"parent",
       [](Composition& comp, EntityId layer, EntityId other) {
         ASSERT_TRUE(comp.set_parent(layer, other));
       }},
      {"expression read",
       [](Composition& comp, EntityId layer, EntityId other) {
         comp.dependency_manager.references[layer].push_back(
             {"opacity", other, "opacity", PropertyId::from_str("opacity")});
       }},
  };
  for (const Case& c : cases) {
    Composition comp;
    const EntityId layer = comp.create_entity("Reader");
    const EntityId other = comp.create_entity("Read");
    c.link(comp, layer, other);
    const double t = 1.0;
    layer_hash(comp, layer, t);
    comp.layer_hash_cache.get({layer, time_key(t)})->hash = 42;
    ASSERT_EQ(layer_hash(comp, layer, t), 42u) << c.what;

    comp.set_property_unified_by_name(other, "opacity", PropertyValue(0.5f));
    comp.set_property_unified_by_name(other, "position", PropertyValue(Vec2{10.0f, 20.0f}));
    EXPECT_NE(layer_hash(comp, layer, t), 42u) << c.what;
  }
}

TEST(CompositionLayerHashTest, AnUnboundedDependencyChainEndsWithinTheStack) {
  // Ids of layers that are not in the store contribute only their
  // dependencies, so the chain costs no layer set-up.
  Composition comp;
  constexpr std::uint32_t kLength = 20000;
  for (std::uint32_t i = 1; i < kLength; ++i) {
    comp.dependency_manager.layer_links[EntityId(i, 1)] = {EntityId(i + 1, 1)};
  }
  const std::uint64_t head = layer_hash(comp, EntityId(1, 1), 0.0);
  comp.clear_render_caches();
  EXPECT_EQ(layer_hash(comp, EntityId(1, 1), 0.0), head);
}

TEST(CompositionLayerHashTest, ACorruptParentCycleEndsTheParentWalk) {
  Composition comp;
  const EntityId a = comp.create_entity("A");
  const EntityId b = comp.create_entity("B");
  // set_parent refuses this; a damaged document can still hold it.
  comp.scene_graph.parents[a] = b;
  comp.scene_graph.parents[b] = a;
  const std::uint64_t frame = comp.compute_frame_version_hash(1.0);
  comp.clear_render_caches();
  EXPECT_EQ(comp.compute_frame_version_hash(1.0), frame);
}

TEST(CompositionLayerHashTest, PixelDependenciesAreSortedByLayerKeyWithoutRepeatsOrSelf) {
  Composition comp;
  const EntityId a = comp.create_entity("A");
  const EntityId b = comp.create_entity("B");
  const EntityId c = comp.create_entity("C");
  comp.dependency_manager.layer_links[a] = {c, b, a, b};
  set_metadata(comp, a, [](LayerMetadata& m) { m.mask_layer = "C"; });

  const auto deps = comp.layer_hash_pixel_dependencies(a, 2.0);
  ASSERT_EQ(deps.size(), 2u);
  EXPECT_EQ(deps[0].entity, layer_hash_key(b) < layer_hash_key(c) ? b : c);
  EXPECT_EQ(deps[1].entity, layer_hash_key(b) < layer_hash_key(c) ? c : b);
  for (const auto& d : deps) {
    EXPECT_EQ(d.time, 2.0);
    EXPECT_EQ(d.hash, 0u);
  }
}

TEST(CompositionLayerHashTest, AFrozenLayerHashesTheSameAtEveryTimeAndAPosterizedOneOnlyWithinAStep) {
  // Opacity is animated: read at the time the layer's transform follows, a
  // frozen layer shows one state, so one hash; a posterized layer whose
  // transform is not posterized moves within a step.
  struct Case {
    const char* what;
    Effect effect;
    bool same_within_step;
  };
  FreezeFrameEffect freeze;
  freeze.freeze_time.set_base(2.0f);
  PosterizeTimeEffect content_only;
  content_only.frame_rate.set_base(2.0f);
  content_only.affect_layer_transform.set_base(false);
  PosterizeTimeEffect with_transform = content_only;
  with_transform.affect_layer_transform.set_base(true);
  const Case cases[] = {{"freeze frame", Effect(freeze), true},
                        {"posterize, transform too", Effect(with_transform), true},
                        {"posterize, content only", Effect(content_only), false}};
  for (const Case& c : cases) {
    Composition comp;
    const EntityId layer = comp.create_entity("L");
    TransformEffect* transform = comp.entity_manager.store.stack(layer)->at(1).layer_transform();
    ASSERT_NE(transform, nullptr) << c.what;
    ASSERT_TRUE(transform->opacity.add_keyframe(0.0f, 0.0));
    ASSERT_TRUE(transform->opacity.add_keyframe(1.0f, 4.0));
    comp.add_effect(layer, c.effect);
    EXPECT_EQ(layer_hash(comp, layer, 0.6) == layer_hash(comp, layer, 0.8), c.same_within_step)
        << c.what;
  }
}

TEST(CompositionLayerHashTest, EffectsAndTheCameraNameTheLayersWhosePixelsAreRead) {
  struct Case {
    const char* what;
    void (*setup)(Composition&, EntityId reader);
    const char* expected;  // the name of the one layer read, or none
  };
  // add_effect refuses particle effects; a loaded document can still hold one.
  static const auto add_particles = [](Composition& comp, EntityId layer,
                                       std::uint32_t source_type, const char* source) {
    ParticleEffect e;
    e.source_type.set_base(source_type);
    e.source_layer.set_base(source);
    comp.entity_manager.store.stack(layer)->push_back(LayerComponent(Effect(e)));
  };
  const Case cases[] = {
      {"mask effect",
       [](Composition& comp, EntityId reader) {
         MaskEffect mask;
         mask.source.set_base(MaskSource{"B"});
         comp.add_effect(reader, Effect(mask));
       },
       "B"},
      {"displacement map",
       [](Composition& comp, EntityId reader) {
         DisplacementMapEffect map;
         map.map_layer.set_base("C");
         comp.add_effect(reader, Effect(map));
       },
       "C"},
      {"particles from a layer, name quoted and padded",
       [](Composition& comp, EntityId reader) {
         add_particles(comp, reader, 1, " \t'\"D\"' ");
       },
       "D"},
      {"particles from their own shape",
       [](Composition& comp, EntityId reader) { add_particles(comp, reader, 0, "D"); },
       nullptr},
      {"3-D layer: the visible camera nearest the bottom",
       [](Composition& comp, EntityId reader) {
         set_metadata(comp, reader, [](LayerMetadata& m) { m.is_3d_layer = true; });
         for (const char* name : {"Cam", "Cam hidden"}) {
           set_metadata(comp, *comp.find_entity_by_name_at(name, 1.0),
                        [](LayerMetadata& m) { m.is_camera_layer = true; });
         }
         set_metadata(comp, *comp.find_entity_by_name_at("Cam hidden", 1.0),
                      [](LayerMetadata& m) { m.visible = false; });
       },
       "Cam"},
      {"camera layer itself", [](Composition& comp, EntityId reader) {
         for (const EntityId id : {reader, *comp.find_entity_by_name_at("Cam", 1.0)}) {
           set_metadata(comp, id, [](LayerMetadata& m) {
             m.is_3d_layer = true;
             m.is_camera_layer = true;
           });
         }
       },
       nullptr},
  };
  for (const Case& c : cases) {
    Composition comp;
    // Created bottom-up: "Cam hidden" ends at the bottom, then "Cam".
    std::map<std::string, EntityId> ids;
    for (const char* name : {"Cam hidden", "Cam", "B", "C", "D", "Other cam", "Reader"}) {
      ids[name] = comp.create_entity(name);
    }
    set_metadata(comp, ids["Other cam"], [](LayerMetadata& m) { m.is_camera_layer = true; });
    c.setup(comp, ids["Reader"]);
    const auto deps = comp.layer_hash_pixel_dependencies(ids["Reader"], 1.0);
    if (c.expected == nullptr) {
      EXPECT_TRUE(deps.empty()) << c.what;
    } else {
      ASSERT_EQ(deps.size(), 1u) << c.what;
      EXPECT_EQ(deps[0].entity, ids[c.expected]) << c.what;
    }
  }
}

TEST(CompositionLayerHashTest, TimeDependenciesDropTheFrameItselfAndRepeats) {
  Composition comp;
  const EntityId layer = comp.create_entity("Frozen");
  const double t = 1.0;
  // Sorted by bit pattern, so a negative time comes after the positive ones.
  for (const float freeze : {3.0f, 2.0f, 2.0f, 1.0000005f, -1.0f}) {
    comp.add_effect(layer, effect_with("freeze_frame", "freeze_time", freeze));
  }
  const std::vector<double> expected = {2.0, 3.0, -1.0};
  EXPECT_EQ(comp.layer_hash_time_dependencies(layer, t), expected);

  // The hash reads the layer's texture at each of those times.
  Composition single;
  const EntityId one = single.create_entity("Frozen");
  single.add_effect(one, effect_with("freeze_frame", "freeze_time", 2.0f));
  single.add_effect(one, effect_with("freeze_frame", "freeze_time", 2.0f));
  Composition once;
  const EntityId other = once.create_entity("Frozen");
  once.add_effect(other, effect_with("freeze_frame", "freeze_time", 2.0f));
  EXPECT_EQ(single.layer_hash_time_dependencies(one, t), once.layer_hash_time_dependencies(other, t));
}

TEST(CompositionRenderHashTest, VideoContentFollowsTheMediaSampleShown) {
  Composition comp;
  const std::string path = "/media/composition-hash-test/clip.mp4";
  ProjectAsset asset;
  asset.id = 7;
  asset.file_path = path;
  asset.metadata = VideoMetadata{1920, 1080, 10.0, 2.0, "h264", 0, false};
  comp.asset_manager->insert(asset);
  cache_video_sample_timestamps(path, 0, {0.0, 0.5, 1.0, 1.5, 2.0});

  const EntityId layer = comp.create_entity("Clip");
  VideoContent video;
  video.asset_id.set_base("7");
  comp.set_content(layer, Content(video));

  EXPECT_EQ(content_hash(comp, layer, 0.1), content_hash(comp, layer, 0.3));
  EXPECT_NE(content_hash(comp, layer, 0.3), content_hash(comp, layer, 0.6));
  EXPECT_EQ(content_hash(comp, layer, 0.6), content_hash(comp, layer, 0.9));
}

TEST(CompositionRenderHashTest, AShapeLinkedToAnotherLayersPathHashesThePathItShows) {
  Composition comp;
  const EntityId source = comp.create_entity("Source");
  PathContent path;
  path.paths.set_base(PathStack::from_path(Path::rectangle(40.0f, 20.0f)));
  comp.set_content(source, Content(path));
  const EntityId shape = comp.create_entity("Shape");
  comp.set_content(shape, Content(ShapeContent{}));
  comp.set_expression(shape, "paths", *comp.format_layer_property_reference(source, "Content.paths"));
  const double t = 0.0;
  const std::uint64_t before = content_hash(comp, shape, t);

  // Only the linked layer changes; the shape's own stored state is the same.
  comp.entity_manager.store.stack(source)->front().content()->get_if<PathContent>()->paths.set_base(
      PathStack::from_path(Path::rectangle(60.0f, 30.0f)));
  comp.clear_render_caches();
  comp.evaluator.render_hashes.clear();
  EXPECT_NE(content_hash(comp, shape, t), before);
}

TEST(CompositionRenderHashTest, ImageHashesSeeAReplacedSourceAtOnce) {
  Composition comp;
  ProjectAsset asset;
  asset.id = 9;
  asset.file_path = "/media/a.png";
  asset.metadata = ImageMetadata{64, 64};
  comp.asset_manager->insert(asset);
  const EntityId layer = comp.create_entity("Still");
  ImageContent image;
  image.asset_id.set_base("9");
  comp.set_content(layer, Content(image));
  const double t = 0.5;

  const std::uint64_t texture = texture_hash(comp, layer, t);
  const std::uint64_t full = layer_hash(comp, layer, t);
  const std::uint64_t frame = comp.compute_frame_version_hash(t);
  // No edit of the composition: the project replaced the file.
  ASSERT_TRUE(comp.asset_manager->replace_asset_probed(9, "/media/b.png", AssetType::Image,
                                                       ImageMetadata{64, 64}, std::nullopt));
  EXPECT_NE(texture_hash(comp, layer, t), texture);
  EXPECT_NE(layer_hash(comp, layer, t), full);
  EXPECT_NE(comp.compute_frame_version_hash(t), frame);
}

TEST(CompositionRenderHashTest, AContentThatDrawsNothingTakesItsEffectsIntoItsHash) {
  struct Case {
    ContentKind kind;
    bool follows_blur;
  };
  for (const Case c : {Case{ContentKind::Null, true}, Case{ContentKind::Solid, false}}) {
    Composition comp;
    const EntityId layer = comp.create_entity("L");
    comp.set_content(layer, Content::create_default(c.kind));
    comp.add_effect(layer, effect_with("blur", "radius", 5.0f));
    const double t = 0.0;
    const std::uint64_t before = content_hash(comp, layer, t);
    const std::uint64_t texture_before = texture_hash(comp, layer, t);

    comp.set_property_unified_by_name(layer, "Blur[0].radius", PropertyValue(20.0f));
    EXPECT_EQ(content_hash(comp, layer, t) != before, c.follows_blur)
        << content_kind_key(c.kind);
    EXPECT_NE(texture_hash(comp, layer, t), texture_before) << content_kind_key(c.kind);
  }
}

TEST(CompositionRenderHashTest, EffectHashLeavesOutControlsWhileTheLayerHashSeesTheBlendMode) {
  Composition comp;
  const EntityId layer = comp.create_entity("L");
  comp.add_effect(layer, effect_with("scalar_control", "value", 1.0f));
  comp.add_effect(layer, effect_with("blur", "radius", 5.0f));
  const double t = 0.0;
  const auto effect_hash = [&] {
    return comp.compute_effect_version_hash_ctx(CompositionContext(comp, t), layer, t);
  };

  const std::uint64_t before = effect_hash();
  comp.set_property_unified_by_name(layer, "ScalarControl[0].value", PropertyValue(7.0f));
  EXPECT_EQ(effect_hash(), before);
  comp.set_property_unified_by_name(layer, "Blur[0].radius", PropertyValue(9.0f));
  const std::uint64_t blurred = effect_hash();
  EXPECT_NE(blurred, before);

  // The compositor applies the blend mode: the layer hash, not the effect hash.
  const std::uint64_t layer_before = layer_hash(comp, layer, t);
  set_metadata(comp, layer, [](LayerMetadata& m) { m.blend_mode = BlendMode::Screen; });
  EXPECT_EQ(effect_hash(), blurred);
  EXPECT_NE(layer_hash(comp, layer, t), layer_before);
}

TEST(CompositionRenderHashTest, BirthRateTrackHashCoversTheWholeTrack) {
  Composition comp;
  const EntityId shape = comp.create_entity("Shape");
  Hasher empty;
  empty.write_str("particle-birth-rate-track-v2");
  EXPECT_EQ(comp.particle_birth_rate_track_hash(shape), empty.finish());

  const EntityId emitter = comp.create_entity("Emitter");
  ParticleContent particle;
  comp.set_content(emitter, Content(particle));
  const std::uint64_t still = comp.particle_birth_rate_track_hash(emitter);

  Hasher expected;
  expected.write_str("particle-birth-rate-track-v2");
  expected.write_f32(particle.birth_rate.base());
  expected.write_u64(0);
  EXPECT_EQ(still, expected.finish());

  ParticleContent keyed = particle;
  ASSERT_TRUE(keyed.birth_rate.add_keyframe(20.0f, 1.0));
  comp.set_content(emitter, Content(keyed));
  const std::uint64_t animated = comp.particle_birth_rate_track_hash(emitter);
  EXPECT_NE(animated, still);

  ParticleContent scripted = keyed;
  scripted.birth_rate.set_expression("time * 3");
  comp.set_content(emitter, Content(scripted));
  EXPECT_NE(comp.particle_birth_rate_track_hash(emitter), animated);
}

TEST(CompositionHashWritersTest, FilePathsHashByTheirComponents) {
  const auto hash = [](std::string_view path) {
    Hasher h;
    write_file_path(h, path);
    return h.finish();
  };
  Hasher bytes;
  bytes.write_bytes("media", 5);
  bytes.write_bytes("a.png", 5);
  bytes.write_u64(10);
  EXPECT_EQ(hash("media/a.png"), bytes.finish());

  const struct {
    std::string_view a, b;
    bool equal;
  } cases[] = {
      {"media/a.png", "media//a.png", true},  {"media/a.png", "media/./a.png", true},
      {"media/a.png", "media/a.png/", true},  {"media/a.png", "/media/a.png", true},
      {"media/a.png", "media/.", false},
      {"./a", "a", false},                    {"media/..", "media", false},
      {"a/.b", "a/b", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hash(c.a) == hash(c.b), c.equal) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace quorble::core
