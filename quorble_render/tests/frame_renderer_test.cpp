// Whole frames through the frame renderer: snapshot, prepare, execute on a
// headless device, read back.
#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "core/base/log_target.h"
#include "core/components/content/adjustment.h"
#include "core/components/content/content.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/shape.h"
#include "core/components/effect/impls/stylize.h"
#include "core/components/effect/impls/time_text_control.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/content/image.h"
#include "core/components/content/particle.h"
#include "core/composition/entity_manager.h"
#include "core/project/asset_registry.h"
#include "core/project/project.h"
#include "render/cache/preview_cache/preview_cache.h"
#include "render/frame_cache_reuse.h"
#include "render/frame_renderer.h"
#include "render/passes/execute_graph.h"
#include "render/profiler.h"
#include "render_fixture.h"

namespace quorble::render::testing {
namespace {

using core::ColorValue;

class FrameRendererTest : public RendererTest {
 protected:
  std::map<std::uint32_t, core::Composition> project;

  core::Composition& composition_of(std::uint32_t id, std::uint32_t w, std::uint32_t h) {
    core::Composition& c = project[id];
    c.id = id;
    c.config.width = w;
    c.config.height = h;
    c.config.frame_rate = 30;
    c.config.msaa_enabled = false;
    c.config.motion_blur_enabled = false;
    return c;
  }

  CompositionLookup lookup() {
    return [this](std::uint32_t id) -> core::Composition* {
      const auto it = project.find(id);
      return it == project.end() ? nullptr : &it->second;
    };
  }

  FrameRequest request_for(std::uint32_t id) {
    const core::Composition& c = project.at(id);
    FrameRequest r;
    r.composition_id = id;
    r.logical_width = r.render_width = c.config.width;
    r.logical_height = r.render_height = c.config.height;
    r.time = c.current_time;
    return r;
  }

  // Renders and submits one frame; the outcome or the failure.
  tl::expected<RenderOutcome, RenderFailure> render(FrameRenderer& frames,
                                                    const FrameRequest& request) {
    auto snapshot = EvaluationSnapshotBuilder::build(lookup(), request);
    if (!snapshot) return tl::unexpected(snapshot.error());
    auto prepared = frames.prepare(lookup(), request, *snapshot);
    if (!prepared) return tl::unexpected(prepared.error());
    auto e = encoder();
    auto outcome = frames.execute(lookup(), request, *snapshot, *prepared, e);
    submit(e);
    return outcome;
  }
};

TEST_F(FrameRendererTest, ALayerLandsWhereItsTransformPutsIt) {
  auto& c = composition_of(1, 160, 90);
  layer(c, "Box", solid_rect(40, 40, {1, 0, 0, 1}), 40, 0);
  FrameRenderer frames(*renderer);
  const auto outcome = render(frames, request_for(1));
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  ASSERT_TRUE(std::holds_alternative<RenderedFrame>(*outcome));
  const auto& frame = std::get<RenderedFrame>(*outcome);
  EXPECT_TRUE(frame.diagnostics.issues.empty());
  EXPECT_EQ(frame.diagnostics.layer_count, 1u);
  const auto image = read_composition();
  EXPECT_TRUE(near(pixel_at(image, 120, 45), {255, 0, 0, 255}, 2));
  EXPECT_TRUE(near(pixel_at(image, 40, 45), {0, 0, 0, 255}, 2));
}

// An adjustment layer whose effect moves what lies below it 80 pixels to
// the right.
core::EntityId add_shifting_adjustment(core::Composition& c, std::uint32_t affected,
                                       bool composite_original, float shift = 80) {
  core::AdjustmentContent content;
  content.composite_original = core::Property<float>(composite_original ? 1.0f : 0.0f);
  content.affected_layer_count = core::Property<std::uint32_t>(affected);
  const auto id = c.create_entity("Adjust");
  c.set_content(id, core::Content(content));
  core::TransformEffect move;
  move.position = core::Vec3Property(core::Vec3{shift, 0, 0});
  c.add_effect(id, core::Effect(std::move(move)));
  return id;
}

TEST_F(FrameRendererTest, AnAdjustmentLayerAdjustsEverythingBelowIt) {
  auto& c = composition_of(1, 160, 90);
  layer(c, "Box", solid_rect(20, 20, {1, 0, 0, 1}), -40, 0);
  add_shifting_adjustment(c, 0, true);  // created last: on top
  FrameRenderer frames(*renderer);
  // The second frame reuses the graph, whose stacking order then says what
  // lies below the adjustment layer.
  for (const bool reused : {false, true}) {
    const auto outcome = render(frames, request_for(1));
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    EXPECT_EQ(std::get<RenderedFrame>(*outcome).diagnostics.frame_stats.graph_cache_hit, reused);
    const auto image = read_composition();
    // The original stays under the moved copy.
    EXPECT_TRUE(near(pixel_at(image, 40, 45), {255, 0, 0, 255}, 2));
    EXPECT_TRUE(near(pixel_at(image, 120, 45), {255, 0, 0, 255}, 2));
    EXPECT_TRUE(near(pixel_at(image, 80, 45), {0, 0, 0, 255}, 2));
  }
}

TEST_F(FrameRendererTest, AnAdjustmentLayerWithALayerCountAdjustsOnlyTheNearestLayers) {
  auto& c = composition_of(1, 160, 90);
  layer(c, "Far", solid_rect(20, 20, {0, 0, 1, 1}), -20, 0);
  layer(c, "Near", solid_rect(20, 20, {1, 0, 0, 1}), -60, 0);
  add_shifting_adjustment(c, 1, false);
  FrameRenderer frames(*renderer);
  const auto outcome = render(frames, request_for(1));
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  const auto image = read_composition();
  // Only the nearest layer moves, and without its original; the far one
  // stays where it was, over the frame's black background.
  EXPECT_TRUE(near(pixel_at(image, 100, 45), {255, 0, 0, 255}, 2));
  EXPECT_TRUE(near(pixel_at(image, 20, 45), {0, 0, 0, 255}, 2));
  EXPECT_TRUE(near(pixel_at(image, 60, 45), {0, 0, 255, 255}, 2));
  EXPECT_TRUE(near(pixel_at(image, 140, 45), {0, 0, 0, 255}, 2));
}

TEST_F(FrameRendererTest, TheBackgroundGoesBehindWhatAnAdjustmentLayerReplaced) {
  auto& c = composition_of(1, 160, 90);
  layer(c, "Box", solid_rect(20, 20, {1, 0, 0, 1}), -40, 0);
  add_shifting_adjustment(c, 0, false);
  FrameRenderer frames(*renderer);
  const auto outcome = render(frames, request_for(1));
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  const auto image = read_composition();
  // The shift moved only the layers: the strip it uncovered shows the
  // opaque background, not transparency.
  EXPECT_TRUE(near(pixel_at(image, 10, 45), {0, 0, 0, 255}, 2));
  EXPECT_TRUE(near(pixel_at(image, 40, 45), {0, 0, 0, 255}, 2));
  EXPECT_TRUE(near(pixel_at(image, 120, 45), {255, 0, 0, 255}, 2));
}

TEST_F(FrameRendererTest, LayerTimesStartFromTheGpuTimesReadBackAfterAnEarlierFrame) {
  make_renderer(1, true);
  if (HasFatalFailure()) return;
  GpuProfiler& profiler = *renderer->resources.profiler;
  if (!profiler.enabled()) GTEST_SKIP() << "the device has no timestamp queries inside encoders";

  auto& c = composition_of(1, 64, 64);
  const auto box = layer(c, "Box", solid_rect(20, 20, {1, 0, 0, 1}), -10, 0);
  const auto other = layer(c, "Other", solid_rect(20, 20, {0, 0, 1, 1}), 10, 0);
  const auto layers_of = [](const std::map<core::EntityId, double>& times) {
    std::vector<core::EntityId> ids;
    for (const auto& [id, ms] : times) ids.push_back(id);
    return ids;
  };
  const std::vector<core::EntityId> both = layers_of({{box, 0.0}, {other, 0.0}});
  FrameRenderer frames(*renderer);
  ASSERT_TRUE(render(frames, request_for(1)));
  // Nothing was read back yet: each layer has its nodes' encoding time.
  EXPECT_EQ(layers_of(renderer->layer_gpu_times), both);

  // What the application does after submitting a frame.
  profiler.start_mapping();
  (void)context->device.poll(gpu::PollMode::Wait);
  const auto gpu = profiler.get_latest_results();
  ASSERT_FALSE(gpu.empty());
  for (const auto& [node, ms] : gpu) {
    const auto* content = std::get_if<core::LayerContentNode>(&node);
    const auto* output = std::get_if<core::LayerOutputNode>(&node);
    const core::EntityId id = content ? content->entity_id : output ? output->entity_id : box;
    EXPECT_TRUE(std::holds_alternative<core::FinalCompositionNode>(node) || id == box ||
                id == other)
        << core::render_node_debug_text(node);
  }
  std::map<core::EntityId, double> read_back;
  harvest_layer_gpu_times(gpu, read_back);
  ASSERT_FALSE(read_back.empty());

  ASSERT_TRUE(render(frames, request_for(1)));
  EXPECT_EQ(layers_of(renderer->layer_gpu_times), both);
  for (const auto& [id, ms] : read_back) EXPECT_GT(renderer->layer_gpu_times.at(id), ms);
}

TEST_F(FrameRendererTest, AParticleEffectNodeLogsTheLayersItReadsWhenTheDiagnosticIsOn) {
  // Restores the switch whatever the test's outcome.
  struct Switch {
    Switch() { setenv("QUORBLE_DEBUG_PARTICLE_FLOW", "1", 1); }
    ~Switch() { unsetenv("QUORBLE_DEBUG_PARTICLE_FLOW"); }
  } on;
  std::ostringstream log;
  auto logger = core::target_logger("quorble_render::render::passes::execute_graph");
  logger->sinks().push_back(std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
  struct Detach {
    std::shared_ptr<spdlog::logger> logger;
    ~Detach() { logger->sinks().pop_back(); }
  } detach{logger};

  auto& c = composition_of(1, 64, 64);
  const auto sprite = layer(c, "Sprite", solid_rect(8, 8, {1, 1, 1, 1}));
  core::LayerMetadata named = *c.get_layer(sprite);
  named.name = "Sprite";
  ASSERT_TRUE(c.set_layer(sprite, named));
  // A particle layer draws its particles as its first effect.
  core::ParticleContent particles;
  particles.source_type = core::Property<std::uint32_t>(1u);
  particles.source_layer = core::Property<std::string>("Sprite");
  const auto emitter = layer(c, "Emitter", core::Content(particles));
  FrameRenderer frames(*renderer);
  ASSERT_TRUE(render(frames, request_for(1)));
  EXPECT_NE(log.str().find(fmt::format(
                "[ParticleFlow] exec stage=effect_input entity={} effect=0 time=0.000 "
                "source_type=1 source_layer='Sprite' dep_texture_refs=1 missing_dep_outputs=0 "
                "referenced_keys=Sprite\n",
                emitter.to_string())),
            std::string::npos)
      << log.str();
}

TEST_F(FrameRendererTest, TheGraphIsKeptAcrossFramesAsItsScopeAllows) {
  auto& c = composition_of(1, 64, 64);
  layer(c, "Box", solid_rect(20, 20, {1, 0, 0, 1}));
  FrameRenderer frames(*renderer);
  const auto stats = [&] {
    const auto outcome = render(frames, request_for(1));
    EXPECT_TRUE(outcome);
    return outcome ? std::get<RenderedFrame>(*outcome).diagnostics.frame_stats
                   : FrameRenderStats{};
  };
  EXPECT_FALSE(stats().graph_cache_hit);
  EXPECT_TRUE(stats().graph_cache_hit);

  // A track matte keeps only the static plan, rebuilt when the
  // composition changes and finished into a graph every frame.
  const auto matte = layer(c, "Matte", solid_rect(10, 10, {1, 1, 1, 1}));
  const auto box = c.scene_graph.layer_order.back();
  core::LayerMetadata meta = *c.get_layer(box);
  meta.mask_layer = "Matte";
  ASSERT_TRUE(c.set_layer(box, meta));
  const FrameRenderStats first = stats(), second = stats();
  EXPECT_TRUE(first.static_plan_built && first.static_plan_used);
  EXPECT_TRUE(!second.static_plan_built && second.static_plan_used);
  // The plan is reused, yet the frame's graph is put together from it.
  EXPECT_TRUE(second.graph_cache_hit);
  EXPECT_TRUE(first.graph_rebuilt && second.graph_rebuilt);
  (void)matte;
}

TEST_F(FrameRendererTest, GraphStatisticsTellABuiltFrameFromAReusedOne) {
  auto& c = composition_of(1, 64, 64);
  const auto box = layer(c, "Box", solid_rect(20, 20, {1, 0, 0, 1}), -10, 0);
  layer(c, "Other", solid_rect(10, 10, {0, 0, 1, 1}), 10, 0);
  c.add_effect(box, core::Effect(core::VignetteEffect{}));
  FrameRenderer frames(*renderer);
  std::vector<FrameRenderStats> seen;
  for (int frame = 0; frame < 2; ++frame) {
    const auto outcome = render(frames, request_for(1));
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    seen.push_back(std::get<RenderedFrame>(*outcome).diagnostics.frame_stats);
  }
  for (std::size_t frame = 0; frame < seen.size(); ++frame) {
    const FrameRenderStats& s = seen[frame];
    SCOPED_TRACE(frame);
    EXPECT_TRUE(s.graph_cache_checked);
    EXPECT_TRUE(s.graph_cacheable);
    EXPECT_EQ(s.graph_cache_hit, frame == 1);
    EXPECT_EQ(s.graph_rebuilt, frame == 0);
    EXPECT_FALSE(s.static_plan_used);
    // Two layers, one of them with an effect: counted per frame, not summed.
    EXPECT_EQ(s.content_node_count, 2u);
    EXPECT_EQ(s.effect_node_count, 1u);
    EXPECT_EQ(s.output_node_count, 2u);
    EXPECT_EQ(s.graph_sort_ms == 0.0, frame == 1);
    for (const double ms : {s.graph_build_ms, s.graph_clear_ms, s.graph_content_ms,
                            s.graph_effect_ms, s.graph_output_ms, s.graph_composite_ms,
                            s.graph_cleanup_ms})
      EXPECT_GE(ms, 0.0);
    EXPECT_GT(s.graph_content_ms + s.graph_output_ms + s.graph_composite_ms, 0.0);
  }
}

// A graph host that draws every layer on demand through the renderer, with
// the given effect passes; it prepares no nested composition and applies
// no adjustment layer.
class OnDemandHost : public GraphExecutionHost {
 public:
  explicit OnDemandHost(Renderer& renderer,
                        EffectPassLookup lookup = [](std::string_view) -> const EffectPass* {
                          return nullptr;
                        })
      : renderer_(renderer), lookup_(std::move(lookup)) {}
  // One pass for every effect.
  OnDemandHost(Renderer& renderer, const EffectPass& pass)
      : OnDemandHost(renderer, [&pass](std::string_view) { return &pass; }) {}

  std::optional<LayerContentResult> layer_content(const core::Composition& c, core::EntityId layer,
                                                  double t, gpu::CommandEncoder& e) override {
    LayerContentRequest request;
    request.layer = layer;
    request.time = t;
    auto drawn = render_layer_content(renderer_, c, e, request, lookup_);
    return drawn ? std::optional(*drawn) : std::nullopt;
  }
  void prepare_nested(core::Composition&, const EvaluatedLayerSet&) override {}
  void draw_adjustment_layer(const core::Composition&, core::EntityId, const LayerRenderInfo&,
                             std::span<const core::EntityId>, const LayerInfos&,
                             const LayerOutputs&, std::uint32_t, const gpu::Color&,
                             gpu::CommandEncoder&) override {}
  const EffectPassLookup& effect_lookup() const override { return lookup_; }
  bool cancelled() const override { return false; }

 private:
  Renderer& renderer_;
  EffectPassLookup lookup_;
};

// Cancels the frame from inside its first node, which draws nothing.
class CancellingHost final : public OnDemandHost {
 public:
  using OnDemandHost::OnDemandHost;
  int contents_drawn = 0;

  std::optional<LayerContentResult> layer_content(const core::Composition&, core::EntityId, double,
                                                  gpu::CommandEncoder&) override {
    ++contents_drawn;
    cancel_now_ = true;
    return std::nullopt;
  }
  bool cancelled() const override { return cancel_now_; }

 private:
  bool cancel_now_ = false;
};

TEST_F(FrameRendererTest, ACancelSeenBetweenNodesStopsTheFrameBeforeTheNextNode) {
  auto& c = composition_of(1, 64, 64);
  layer(c, "Box", solid_rect(20, 20, {1, 0, 0, 1}), -10, 0);
  layer(c, "Other", solid_rect(10, 10, {0, 0, 1, 1}), 10, 0);
  CancellingHost host(*renderer);
  renderer->frame_stats = {};
  auto e = encoder();
  const auto result = ExecuteGraphPass::execute_with_clear_color(
      *renderer, host, c, e, LayerInfos{}, gpu::Color{0, 0, 0, 1}, false);
  submit(e);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), RenderSurfaceError::Cancelled);
  // The node that raised the flag finished; nothing after it ran.
  EXPECT_EQ(host.contents_drawn, 1);
  EXPECT_EQ(renderer->frame_stats.content_node_count, 1u);
  EXPECT_EQ(renderer->frame_stats.output_node_count, 0u);
  EXPECT_EQ(renderer->frame_stats.graph_composite_ms, 0.0);
  EXPECT_FALSE(host.node_error);
}

TEST(TrackMatteOutputHashTest, EveryPlacementInputChangesTheIdentity) {
  const core::Mat4 id = core::Mat4::identity();
  core::Mat4 moved = id;
  moved.at(0, 3) = 3.0f;
  const Bounds b{-10, -10, 10, 10}, wider{-12, -10, 10, 10};
  const std::uint64_t base = track_matte_output_hash(1, 2, 0, id, id, b, b);
  EXPECT_EQ(base, track_matte_output_hash(1, 2, 0, id, id, b, b));
  // The cut image lies in composition space: moving layer and matte
  // together moves its pixels too.
  const std::vector<std::pair<const char*, std::uint64_t>> changed = {
      {"layer image", track_matte_output_hash(9, 2, 0, id, id, b, b)},
      {"matte image", track_matte_output_hash(1, 9, 0, id, id, b, b)},
      {"mode", track_matte_output_hash(1, 2, 1, id, id, b, b)},
      {"matte moved", track_matte_output_hash(1, 2, 0, id, moved, b, b)},
      {"layer moved", track_matte_output_hash(1, 2, 0, moved, id, b, b)},
      {"both moved", track_matte_output_hash(1, 2, 0, moved, moved, b, b)},
      {"layer bounds", track_matte_output_hash(1, 2, 0, id, id, wider, b)},
      {"matte bounds", track_matte_output_hash(1, 2, 0, id, id, b, wider)},
  };
  for (const auto& [what, hash] : changed) EXPECT_NE(hash, base) << what;
}

TEST_F(FrameRendererTest, FramesUnderACacheKeyAreStoredAndReusedFromThePreviewCache) {
  auto& c = composition_of(1, 64, 64);
  const auto box = layer(c, "Box", solid_rect(20, 20, {1, 0, 0, 1}), -16, 0);
  FrameRenderer frames(*renderer);
  renderer->render_cache.adopt_preview_cache(
      std::make_unique<preview_cache::PreviewCache>(16, std::nullopt, 1));
  auto* cache = renderer->render_cache.preview_cache_if_made();
  FrameRequest r = request_for(1);
  r.cache_key = FrameCacheKey{77, 0};
  const auto from_cache = [&](const FrameRequest& request) {
    const auto outcome = render(frames, request);
    EXPECT_TRUE(outcome) << outcome.error().to_string();
    return outcome && std::get<RenderedFrame>(*outcome).diagnostics.from_preview_cache;
  };
  EXPECT_FALSE(from_cache(r));
  EXPECT_TRUE(cache->has_frame(0, 77));

  // The box moves, but the key still names the stored frame: it is copied
  // in, not rendered.
  core::Transform moved;
  moved.position_x = 16;
  c.set_transform(box, moved);
  EXPECT_TRUE(from_cache(r));
  EXPECT_TRUE(near(pixel_at(read_composition(), 16, 32), {255, 0, 0, 255}, 2));

  // Another hash under the same index, or a bypassing request, renders.
  FrameRequest other = r;
  other.cache_key = FrameCacheKey{78, 0};
  EXPECT_FALSE(from_cache(other));
  EXPECT_TRUE(near(pixel_at(read_composition(), 48, 32), {255, 0, 0, 255}, 2));
  FrameRequest bypass = r;
  bypass.cache_key = FrameCacheKey{79, 0};
  bypass.bypass_preview_cache = true;
  EXPECT_FALSE(from_cache(bypass));
  EXPECT_FALSE(cache->has_frame(0, 79));
  EXPECT_TRUE(renderer->frame_carry_flag);
}

TEST(PreviewCacheDecisionTest, AKeyOrTheFrameGridNamesTheFrame) {
  // The fake version hash is the time's bit pattern: it shows at which
  // time the frame's hash was asked for.
  const auto version = [](double t) { return std::bit_cast<std::uint64_t>(t); };
  const auto present = [](std::uint32_t) { return true; };
  const auto absent = [](std::uint32_t) { return false; };
  const auto at = [&](double t) { return version(t); };
  struct Case {
    const char* what;
    std::optional<FrameCacheKey> key;
    bool enabled, accepts, held;
    double time;
    std::uint32_t rate;
    PreviewCacheDecision expected;
  };
  const FrameCacheKey key{77, 4};
  const Case cases[] = {
      {"key held", key, true, true, true, 9.0, 30, {4, 77, true}},
      {"key not held", key, true, true, false, 9.0, 30, {4, 77, false}},
      {"key, switch off", key, false, true, true, 9.0, 30, {4, 77, false}},
      {"no key, switch off", {}, false, true, true, 0.5, 30, {15, 0, false}},
      {"no key, held", {}, true, false, true, 0.5, 30, {15, at(0.5), true}},
      {"no key, not held", {}, true, true, false, 0.5, 30, {15, at(0.5), false}},
      {"no key, not held, not accepted", {}, true, false, false, 0.5, 30, {15, 0, false}},
      // A rate of 0 counts as 1: every time keeps its own frame and hash.
      {"rate 0", {}, true, true, false, 2.4, 0, {2, at(2.0), false}},
      {"rate 0, half rounds away", {}, true, true, false, 2.5, 0, {3, at(3.0), false}},
      {"negative time", {}, true, true, false, -3.0, 30, {0, at(0.0), false}},
      {"beyond u32", {}, true, true, false, 1e12, 30,
       {4294967295u, at(4294967295.0 / 30.0), false}},
  };
  for (const auto& c : cases) {
    const auto got = decide_preview_cache(c.key, c.enabled, c.accepts, c.time, c.rate,
                                          c.held ? std::function<bool(std::uint32_t)>(present)
                                                 : std::function<bool(std::uint32_t)>(absent),
                                          version);
    EXPECT_EQ(got.index, c.expected.index) << c.what;
    EXPECT_EQ(got.hash, c.expected.hash) << c.what;
    EXPECT_EQ(got.try_cache, c.expected.try_cache) << c.what;
  }
}

TEST_F(FrameRendererTest, FramesWithoutACacheKeyAreStoredUnderTheProjectsVersionHash) {
  auto& c = composition_of(1, 64, 64);
  const auto box = layer(c, "Box", solid_rect(20, 20, {1, 0, 0, 1}), -16, 0);
  FrameRenderer frames(*renderer);
  renderer->render_cache.adopt_preview_cache(
      std::make_unique<preview_cache::PreviewCache>(16, std::nullopt, 1));
  auto* cache = renderer->render_cache.preview_cache_if_made();
  const FrameRequest r = request_for(1);
  const core::CompositionFinder find = lookup();
  const auto hash = [&] { return core::compute_frame_version_hash(find, 1, 0.0); };
  const auto from_cache = [&] {
    const auto outcome = render(frames, r);
    EXPECT_TRUE(outcome) << outcome.error().to_string();
    return outcome && std::get<RenderedFrame>(*outcome).diagnostics.from_preview_cache;
  };

  // While playback is hinted nothing new is stored.
  cache->playing_hint = true;
  EXPECT_FALSE(from_cache());
  EXPECT_FALSE(cache->has_frame_index(0));
  cache->playing_hint = false;
  EXPECT_FALSE(from_cache());
  EXPECT_TRUE(cache->has_frame(0, hash()));
  // A stored frame is still served during playback.
  cache->playing_hint = true;
  EXPECT_TRUE(from_cache());
  cache->playing_hint = false;

  // An edit changes the hash: the frame is rendered again and stored anew.
  core::Transform moved;
  moved.position_x = 16;
  c.set_transform(box, moved);
  EXPECT_FALSE(from_cache());
  EXPECT_TRUE(near(pixel_at(read_composition(), 48, 32), {255, 0, 0, 255}, 2));
  EXPECT_TRUE(cache->has_frame(0, hash()));
  EXPECT_TRUE(from_cache());

  // Short of memory, a new frame is not stored either.
  c.set_transform(box, core::Transform{});
  cache->memory_pressure = 1;
  EXPECT_FALSE(from_cache());
  EXPECT_FALSE(cache->has_frame(0, hash()));
}

// The viewport's measurement needs the layers drawn: a held frame is
// rendered while a requested layer is unmeasured, or while the measured
// frame had a missing input.
TEST_F(FrameRendererTest, APendingMeasurementRendersAFrameThePreviewCacheHolds) {
  auto& c = composition_of(1, 64, 64);
  const auto box = layer(c, "Box", solid_rect(20, 20, {1, 0, 0, 1}));
  FrameRenderer frames(*renderer);
  renderer->render_cache.adopt_preview_cache(
      std::make_unique<preview_cache::PreviewCache>(16, std::nullopt, 1));
  FrameRequest r = request_for(1);
  r.cache_key = FrameCacheKey{77, 0};
  const auto from_cache = [&] {
    const auto outcome = render(frames, r);
    EXPECT_TRUE(outcome) << outcome.error().to_string();
    return outcome && std::get<RenderedFrame>(*outcome).diagnostics.from_preview_cache;
  };
  EXPECT_FALSE(from_cache());
  EXPECT_TRUE(from_cache());

  VisualBounds& state = renderer->visual_bounds;
  const FrameKey key = current_frame_key(c);
  state.pending = key;
  state.requested_layers = {box};
  EXPECT_FALSE(from_cache());
  EXPECT_FALSE(state.needs_frame(c));
  EXPECT_TRUE(from_cache());

  state.frames.get(key)->inputs_resolved = false;
  EXPECT_FALSE(from_cache());
}

// A caller expecting a cache hit builds the snapshot without layers; when
// the frame is not held after all, it is still drawn in full.
TEST_F(FrameRendererTest, ASnapshotWithoutLayersIsRenderedWhenTheCacheMisses) {
  auto& c = composition_of(1, 64, 64);
  layer(c, "Box", solid_rect(20, 20, {1, 0, 0, 1}), -16, 0);
  FrameRenderer frames(*renderer);
  renderer->render_cache.adopt_preview_cache(
      std::make_unique<preview_cache::PreviewCache>(16, std::nullopt, 1));
  FrameRequest r = request_for(1);
  r.cache_key = FrameCacheKey{77, 0};
  r.skip_layer_collection = true;
  const auto outcome = render(frames, r);
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  EXPECT_FALSE(std::get<RenderedFrame>(*outcome).diagnostics.from_preview_cache);
  EXPECT_TRUE(near(pixel_at(read_composition(), 16, 32), {255, 0, 0, 255}, 2));
  EXPECT_TRUE(near(pixel_at(read_composition(), 48, 32), {0, 0, 0, 255}, 2));
}

TEST_F(FrameRendererTest, AFrameWithAMissingInputIsNotStoredInThePreviewCache) {
  auto& c = composition_of(1, 64, 64);
  // No handler draws this effect kind yet: the frame is incomplete.
  const auto box = layer(c, "Box", solid_rect(20, 20, {1, 0, 0, 1}));
  c.add_effect(box, core::Effect(core::VignetteEffect{}));
  FrameRenderer frames(*renderer);
  renderer->render_cache.adopt_preview_cache(
      std::make_unique<preview_cache::PreviewCache>(16, std::nullopt, 1));
  auto* cache = renderer->render_cache.preview_cache_if_made();
  FrameRequest r = request_for(1);
  r.cache_key = FrameCacheKey{5, 0};
  const auto outcome = render(frames, r);
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  EXPECT_FALSE(std::get<RenderedFrame>(*outcome).diagnostics.issues.empty());
  EXPECT_FALSE(cache->has_frame(0, 5));
}

// An image layer that cannot be drawn leaves the frame incomplete with the
// reason, keeps it out of the preview cache, fails it under the strict
// policy, and is tried again on the next frame.
TEST_F(FrameRendererTest, AnImageLayerThatCannotBeDrawnIsReportedNotSkipped) {
  const std::string missing =
      (std::filesystem::temp_directory_path() / "quorble-no-such-image-4f1c.png").string();
  struct Case {
    std::string what;
    std::string asset_ref;
    std::string expected;  // with {} for the layer
  };
  const std::vector<Case> cases{
      {"source file gone", "7", "media.source_missing: asset_id=7, asset_version=3"},
      {"unknown asset", "8", "prepare pass failed: composition=1, entity={}, content=Image"},
      {"no asset id", "seven", "prepare pass failed: composition=1, entity={}, content=Image"},
  };
  for (const Case& k : cases) {
    project.clear();
    auto& c = composition_of(1, 64, 64);
    const auto registry = std::make_shared<core::ProjectAssetManager>();
    core::ProjectAsset asset;
    asset.id = 7;
    asset.version = 3;
    asset.file_path = missing;
    asset.metadata = core::ImageMetadata{16, 16};
    registry->insert(asset);
    c.asset_manager = registry;
    core::ImageContent image;
    image.asset_id = core::Property<std::string>(k.asset_ref);
    const auto id = layer(c, "Picture", core::Content(image));
    std::string expected = k.expected;
    if (const auto at = expected.find("{}"); at != std::string::npos)
      expected.replace(at, 2, id.to_string());

    FrameRenderer frames(*renderer);
    renderer->render_cache.adopt_preview_cache(
        std::make_unique<preview_cache::PreviewCache>(16, std::nullopt, 1));
    auto* cache = renderer->render_cache.preview_cache_if_made();
    FrameRequest r = request_for(1);
    r.cache_key = FrameCacheKey{9, 0};
    for (int frame = 0; frame < 2; ++frame) {
      const auto outcome = render(frames, r);
      ASSERT_TRUE(outcome) << k.what << ": " << outcome.error().to_string();
      const auto& issues = std::get<RenderedFrame>(*outcome).diagnostics.issues;
      ASSERT_EQ(issues.size(), 1u) << k.what << " frame " << frame;
      EXPECT_EQ(issues[0].message, expected) << k.what << " frame " << frame;
    }
    EXPECT_FALSE(cache->has_frame(0, 9)) << k.what;

    FrameRequest strict = r;
    strict.strict_missing_resources = true;
    const auto failed = render(frames, strict);
    ASSERT_FALSE(failed) << k.what;
    EXPECT_EQ(failed.error().code, RenderFailureCode::MissingRequiredResource) << k.what;
  }
}

// A red box left of centre and a shifting adjustment layer whose track
// matte, hidden itself, covers the right half of the frame.
struct MattedAdjustment {
  core::EntityId matte;
  core::EntityId adjust;
};

MattedAdjustment add_right_half_matted_adjustment(core::Composition& c) {
  layer(c, "Box", solid_rect(20, 20, {1, 0, 0, 1}), -40, 0);
  const auto matte = layer(c, "Right Half", solid_rect(80, 90, {1, 1, 1, 1}), 40, 0);
  core::LayerMetadata hidden = *c.get_layer(matte);
  hidden.visible = false;
  EXPECT_TRUE(c.set_layer(matte, hidden));
  const auto adjust = add_shifting_adjustment(c, 0, false);
  core::MaskEffect mask;
  mask.source.set_base(core::MaskSource{"Right Half"});
  c.add_effect(adjust, core::Effect(mask));
  return {matte, adjust};
}

TEST_F(FrameRendererTest, AnAdjustmentLayerActsOnlyWhereItsTrackMatteLets) {
  auto& c = composition_of(1, 160, 90);
  add_right_half_matted_adjustment(c);
  FrameRenderer frames(*renderer);
  const auto outcome = render(frames, request_for(1));
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  EXPECT_TRUE(std::get<RenderedFrame>(*outcome).diagnostics.issues.empty());
  const auto image = read_composition();
  // Left of the matte the box stays unadjusted; its shifted copy lands
  // inside it.
  EXPECT_TRUE(near(pixel_at(image, 40, 45), {255, 0, 0, 255}, 2));
  EXPECT_TRUE(near(pixel_at(image, 120, 45), {255, 0, 0, 255}, 2));
  EXPECT_TRUE(near(pixel_at(image, 80 + 20, 45), {0, 0, 0, 255}, 2));
}

// Draws every layer on demand except the one that yields no picture, and
// records which adjustment layers it was asked to apply.
class LosingOneLayerHost final : public OnDemandHost {
 public:
  LosingOneLayerHost(Renderer& renderer, core::EntityId lost) : OnDemandHost(renderer), lost_(lost) {}
  std::vector<core::EntityId> adjusted;

  std::optional<LayerContentResult> layer_content(const core::Composition& c, core::EntityId layer,
                                                  double t, gpu::CommandEncoder& e) override {
    if (layer == lost_) return std::nullopt;
    return OnDemandHost::layer_content(c, layer, t, e);
  }
  void draw_adjustment_layer(const core::Composition&, core::EntityId layer,
                             const LayerRenderInfo&, std::span<const core::EntityId>,
                             const LayerInfos&, const LayerOutputs&, std::uint32_t,
                             const gpu::Color&, gpu::CommandEncoder&) override {
    adjusted.push_back(layer);
  }

 private:
  core::EntityId lost_;
};

// An adjustment layer whose track matte produced no image would act on the
// whole frame unmasked: the frame fails naming the matte instead.
TEST_F(FrameRendererTest, AnAdjustmentLayerWhoseMatteHasNoImageFailsTheFrame) {
  auto& c = composition_of(1, 160, 90);
  const auto [matte, adjust] = add_right_half_matted_adjustment(c);
  const auto layers = EvaluationSnapshotBuilder::collect_layer_data(c);

  for (const bool matte_lost : {false, true}) {
    LosingOneLayerHost host(*renderer, matte_lost ? matte : core::EntityId{});
    auto e = encoder();
    const auto result = ExecuteGraphPass::execute_with_clear_color(
        *renderer, host, c, e, layers.layer_infos, gpu::Color{0, 0, 0, 1}, false);
    submit(e);
    if (!matte_lost) {
      ASSERT_TRUE(result);
      EXPECT_EQ(host.adjusted, std::vector{adjust});
      continue;
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), RenderSurfaceError::MissingInput);
    EXPECT_EQ(host.node_error, "adjustment mask LayerOutput missing: " + matte.to_string());
    EXPECT_TRUE(host.adjusted.empty());
  }
}

TEST_F(FrameRendererTest, AnAdjustmentLayerInsideANestedCompositionAdjustsItsLayers) {
  auto& child = composition_of(2, 80, 80);
  layer(child, "Inner", solid_rect(20, 20, {0, 1, 0, 1}), -20, 0);
  add_shifting_adjustment(child, 0, false, 40);
  auto& parent = composition_of(1, 160, 90);
  layer(parent, "Nested", precomp(2, 80, 80), -40, 0);
  FrameRenderer frames(*renderer);
  const auto outcome = render(frames, request_for(1));
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  const auto image = read_composition();
  // The child spans x 0..80 of the parent; its box moved from 20 to 60.
  EXPECT_TRUE(near(pixel_at(image, 20, 45), {0, 0, 0, 255}, 2));
  EXPECT_TRUE(near(pixel_at(image, 60, 45), {0, 255, 0, 255}, 2));
}

TEST_F(FrameRendererTest, TimeEffectsShowTheLayerAtTheirRemappedTime) {
  struct Case {
    const char* what;
    bool enabled;
    float freeze_at;
    Rgba8 expected;
  };
  for (const Case k : {Case{"frozen at the start", true, 0.0f, {255, 0, 0, 255}},
                       Case{"frozen at the frame's own time", true, 1.0f, {0, 0, 255, 255}},
                       Case{"switched off", false, 0.0f, {0, 0, 255, 255}}}) {
    project.clear();
    auto& c = composition_of(1, 160, 90);
    core::ShapeContent shape = *solid_rect(40, 40, {1, 0, 0, 1}).get_if<core::ShapeContent>();
    ASSERT_TRUE(shape.fill_color.add_keyframe(ColorValue::make_solid({1, 0, 0, 1}), 0.0));
    ASSERT_TRUE(shape.fill_color.add_keyframe(ColorValue::make_solid({0, 0, 1, 1}), 1.0));
    const auto id = layer(c, "Changing", core::Content(shape));
    core::FreezeFrameEffect freeze;
    freeze.freeze_time = core::Property<float>(k.freeze_at);
    core::Effect effect(freeze);
    effect.is_enabled() = core::Property<bool>(k.enabled);
    c.add_effect(id, std::move(effect));
    c.current_time = 1.0;
    FrameRenderer frames(*renderer);
    const auto outcome = render(frames, request_for(1));
    ASSERT_TRUE(outcome) << k.what << ": " << outcome.error().to_string();
    EXPECT_TRUE(std::get<RenderedFrame>(*outcome).diagnostics.issues.empty()) << k.what;
    EXPECT_TRUE(near(pixel_at(read_composition(), 80, 45), k.expected, 2)) << k.what;
    EXPECT_TRUE(renderer->recursive_render_stack.empty());
  }
}

TEST_F(FrameRendererTest, TransparentBackgroundAndPreviewScale) {
  auto& c = composition_of(1, 160, 90);
  layer(c, "Box", solid_rect(40, 40, {0, 0, 1, 1}));
  FrameRenderer frames(*renderer);
  FrameRequest r = request_for(1);
  r.transparent_background = true;
  r.render_width = 80;
  r.render_height = 45;
  r.preview_scale_percent = 50;
  const auto outcome = render(frames, r);
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  const auto image = read_composition();
  ASSERT_EQ(image.width, 80u);
  EXPECT_TRUE(near(pixel_at(image, 40, 22), {0, 0, 255, 255}, 2));
  EXPECT_TRUE(near(pixel_at(image, 2, 2), {0, 0, 0, 0}, 0));
}

TEST_F(FrameRendererTest, PrecompositionDrawsItsChild) {
  auto& child = composition_of(2, 80, 80);
  layer(child, "Inner", solid_rect(20, 20, {0, 1, 0, 1}));
  auto& parent = composition_of(1, 160, 90);
  layer(parent, "Nested", precomp(2, 80, 80), -40, 0);
  FrameRenderer frames(*renderer);
  const auto outcome = render(frames, request_for(1));
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  const auto image = read_composition();
  EXPECT_TRUE(near(pixel_at(image, 40, 45), {0, 255, 0, 255}, 2));
  EXPECT_TRUE(near(pixel_at(image, 120, 45), {0, 0, 0, 255}, 2));
}

// A frame loads the media of every composition it shows once: nested ones
// with their parent's, not again when each is prepared for drawing.
TEST_F(FrameRendererTest, EachCompositionsMediaAreLoadedOncePerFrame) {
  auto& deepest = composition_of(3, 40, 40);
  layer(deepest, "Deep", solid_rect(20, 20, {0, 1, 0, 1}));
  auto& child = composition_of(2, 80, 80);
  layer(child, "Inner", precomp(3, 40, 40));
  auto& parent = composition_of(1, 160, 90);
  layer(parent, "Nested", precomp(2, 80, 80), -40, 0);
  FrameRenderer frames(*renderer);
  const std::uint64_t before = renderer->media.composition_loads();
  const auto outcome = render(frames, request_for(1));
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  EXPECT_EQ(renderer->media.composition_loads() - before, 3u);
  EXPECT_TRUE(near(pixel_at(read_composition(), 40, 45), {0, 255, 0, 255}, 2));
}

TEST_F(FrameRendererTest, ANestedCompositionShowsTheParentsFrameNotTheInstantBetweenFrames) {
  // At 25 frames per second 1.004 s lies in frame 25, which starts at
  // 1.0 s: a child layer that starts at 1.002 s is not on yet.
  auto& child = composition_of(2, 80, 80);
  const auto late = layer(child, "Late", solid_rect(20, 20, {0, 1, 0, 1}));
  core::LayerMetadata meta = *child.get_layer(late);
  meta.start_time = 1.002;
  meta.duration = 10.0;
  ASSERT_TRUE(child.set_layer(late, meta));
  auto& parent = composition_of(1, 160, 90);
  parent.config.frame_rate = 25;
  layer(parent, "Nested", precomp(2, 80, 80), -40, 0);
  FrameRenderer frames(*renderer);
  for (const auto& [time, shown] : {std::pair{1.004, false}, std::pair{1.036, true}}) {
    parent.current_time = time;
    const auto outcome = render(frames, request_for(1));
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    const Rgba8 want = shown ? Rgba8{0, 255, 0, 255} : Rgba8{0, 0, 0, 255};
    EXPECT_TRUE(near(pixel_at(read_composition(), 40, 45), want, 2)) << time;
  }
}

TEST_F(FrameRendererTest, ANestedPictureIsReusedUntilSomethingInsideItChanges) {
  // With an effect on the precomposition layer the picture also passes
  // through the effect pipeline, whose cached results must follow it.
  for (const bool with_effect : {false, true}) {
    project.clear();
    auto& child = composition_of(2, 80, 80);
    const auto inner = layer(child, "Inner", solid_rect(20, 20, {0, 1, 0, 1}));
    auto& parent = composition_of(1, 160, 90);
    const auto nested = layer(parent, "Nested", precomp(2, 80, 80), -40, 0);
    if (with_effect) parent.add_effect(nested, core::Effect(core::TransformEffect{}));
    FrameRenderer frames(*renderer);
    const auto drawn = [&] {
      const auto outcome = render(frames, request_for(1));
      EXPECT_TRUE(outcome) << outcome.error().to_string();
      return renderer->frame_stats.layers_drawn;
    };
    // The nested layer and its child's layer.
    EXPECT_EQ(drawn(), 2u) << with_effect;
    EXPECT_EQ(drawn(), 1u) << with_effect;
    EXPECT_TRUE(near(pixel_at(read_composition(), 40, 45), {0, 255, 0, 255}, 2)) << with_effect;
    child.set_content(inner, solid_rect(20, 20, {1, 0, 0, 1}));
    EXPECT_EQ(drawn(), 2u) << with_effect;
    EXPECT_TRUE(near(pixel_at(read_composition(), 40, 45), {255, 0, 0, 255}, 2)) << with_effect;
  }
}

TEST_F(FrameRendererTest, AnEffectReadingAPrecompositionGetsItsNestedCompositionAtTheMappedTime) {
  // The child shows a green square from 1 s on; the hidden precomposition
  // layer maps parent time 0 to child time 1.5 with an offset of -1.5 s,
  // and to child time 0 without one. Another layer's effect reads it.
  for (const float offset : {-1.5f, 0.0f}) {
    // Both rounds make the same layer ids: nothing drawn in the first may
    // be served from a cache in the second.
    renderer->clear_runtime_caches_preserve_preview_disk();
    project.clear();
    auto& child = composition_of(2, 40, 40);
    const auto square = layer(child, "Square", solid_rect(20, 20, {0, 1, 0, 1}));
    core::LayerMetadata meta = *child.get_layer(square);
    meta.start_time = 1.0;
    meta.duration = 5.0;
    ASSERT_TRUE(child.set_layer(square, meta));
    auto& parent = composition_of(1, 64, 64);
    core::PrecompositionContent shown;
    shown.composition_id = core::Property<std::uint32_t>(2);
    shown.width = core::Property<float>(40);
    shown.height = core::Property<float>(40);
    shown.time_offset = core::Property<float>(offset);
    const auto nested = layer(parent, "Nested", core::Content(shown));
    meta = *parent.get_layer(nested);
    meta.visible = false;
    ASSERT_TRUE(parent.set_layer(nested, meta));
    const auto reader = layer(parent, "Reader", solid_rect(10, 10, {1, 1, 1, 1}));
    core::TransformEffect moved;
    moved.position = core::Vec3Property(core::Vec3{1, 0, 0});
    parent.add_effect(reader, core::Effect(std::move(moved)));

    std::optional<ProvidedLayerTexture> provided;
    EffectPass pass;
    pass.apply = [&](const EffectContext& ctx, const core::Effect&) -> std::optional<gpu::Texture> {
      provided = (*ctx.texture_provider)(nested, ctx.time);
      return std::nullopt;
    };
    OnDemandHost host(*renderer, pass);
    host.project = lookup();
    renderer->frame_stats = {};
    ASSERT_TRUE(renderer->begin_frame(4, 64, 64, 0.0));
    const auto layers = EvaluationSnapshotBuilder::collect_layer_data(parent);
    auto e = encoder();
    ASSERT_TRUE(ExecuteGraphPass::execute_with_clear_color(*renderer, host, parent, e,
                                                           layers.layer_infos,
                                                           gpu::Color{0, 0, 0, 1}, false));
    submit(e);
    EXPECT_EQ(renderer->graph_host, nullptr);
    ASSERT_TRUE(provided) << offset;
    EXPECT_TRUE(renderer->unresolved_visual_inputs.empty());
    // The child's picture at its own size, not the layer's placeholder frame.
    const auto image = read(provided->texture);
    ASSERT_EQ(image.width, 40u);
    ASSERT_EQ(image.height, 40u);
    const Rgba8 centre = offset < 0 ? Rgba8{0, 255, 0, 255} : Rgba8{0, 0, 0, 0};
    EXPECT_TRUE(near(pixel_at(image, 20, 20), centre, 2)) << offset;
    EXPECT_TRUE(near(pixel_at(image, 3, 3), {0, 0, 0, 0}, 2)) << offset;
    EXPECT_EQ(provided->bounds, (Bounds{-20, -20, 20, 20}));
    // Kept as the frame keeps the picture of a nested composition.
    EXPECT_TRUE(renderer->precomp_textures.contains({1u, nested}));
  }
}

TEST_F(FrameRendererTest, ACompositionThatContainsItselfFailsInsteadOfRecursing) {
  auto& a = composition_of(1, 64, 64);
  auto& b = composition_of(2, 64, 64);
  layer(a, "To B", precomp(2, 64, 64));
  layer(b, "Back to A", precomp(1, 64, 64));
  FrameRenderer frames(*renderer);
  const auto outcome = render(frames, request_for(1));
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().code, RenderFailureCode::InvalidGraph);
  EXPECT_NE(outcome.error().detail.find("composition 1 forms a cycle"), std::string::npos)
      << outcome.error().detail;
}

TEST_F(FrameRendererTest, APrecompositionOfAMissingCompositionFailsTheFrame) {
  auto& a = composition_of(1, 64, 64);
  layer(a, "Nowhere", precomp(9, 64, 64));
  FrameRenderer frames(*renderer);
  const auto outcome = render(frames, request_for(1));
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().code, RenderFailureCode::MissingRequiredResource);
  EXPECT_NE(outcome.error().detail.find("references missing composition 9"), std::string::npos)
      << outcome.error().detail;
}

TEST_F(FrameRendererTest, MismatchedPreparedFrameFailsAndRestoresTheCacheSwitch) {
  composition_of(1, 32, 32);
  FrameRenderer frames(*renderer);
  FrameRequest r = request_for(1);
  r.bypass_preview_cache = true;
  auto snapshot = EvaluationSnapshotBuilder::build(lookup(), r);
  ASSERT_TRUE(snapshot);
  auto prepared = frames.prepare(lookup(), r, *snapshot);
  ASSERT_TRUE(prepared);
  EXPECT_FALSE(renderer->frame_carry_flag);
  PreparedFrame other = *prepared;
  other.frame_index = 5;
  auto e = encoder();
  const auto outcome = frames.execute(lookup(), r, *snapshot, other, e);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().detail, "prepared frame identity does not match snapshot");
  EXPECT_TRUE(renderer->frame_carry_flag);
}

TEST_F(FrameRendererTest, RenderSizeAboveTheDeviceLimitIsRefused) {
  composition_of(1, 32, 32);
  FrameRenderer frames(*renderer);
  FrameRequest r = request_for(1);
  const std::uint32_t limit = context->max_texture_dimension_2d();
  r.render_width = limit + 1;
  r.render_height = 100;
  auto snapshot = EvaluationSnapshotBuilder::build(lookup(), r);
  ASSERT_TRUE(snapshot);
  const auto prepared = frames.prepare(lookup(), r, *snapshot);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error().code, RenderFailureCode::ResourceLimitExceeded);
  EXPECT_EQ(prepared.error().detail, "render size " + std::to_string(limit + 1) +
                                         "x100 exceeds device limit " + std::to_string(limit));
}

TEST_F(FrameRendererTest, ACancelledRequestOrRendererEndsTheFrameAsCancelled) {
  auto& c = composition_of(1, 32, 32);
  layer(c, "Box", solid_rect(10, 10, {1, 1, 1, 1}));
  struct Case {
    bool request_flag, renderer_flag;
  };
  for (const Case k : {Case{true, false}, Case{false, true}}) {
    FrameRenderer frames(*renderer);
    FrameRequest r = request_for(1);
    if (k.request_flag) r.cancel = std::make_shared<std::atomic<bool>>(true);
    renderer->cancel_flag =
        k.renderer_flag ? std::make_shared<std::atomic<bool>>(true) : nullptr;
    const auto outcome = render(frames, r);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(std::holds_alternative<CancelledFrame>(*outcome)) << k.renderer_flag;
  }
  renderer->cancel_flag = nullptr;
}

TEST_F(FrameRendererTest, AWarmRendererReusesTheFramesWorkingLists) {
  auto& child = composition_of(2, 40, 40);
  layer(child, "Inner", solid_rect(10, 10, {0, 1, 0, 1}));
  auto& c = composition_of(1, 64, 64);
  for (int i = 0; i < 40; ++i) layer(c, "Box " + std::to_string(i), solid_rect(4, 4, {1, 0, 0, 1}), float(i), 0);
  layer(c, "Nested", precomp(2, 40, 40));
  FrameRenderer frames(*renderer);
  ASSERT_TRUE(render(frames, request_for(1)));
  EXPECT_TRUE(renderer->node_outputs.empty());  // no node image outlives its frame
  const auto* visible = renderer->frame_scratch.visible_order.data();
  const auto* pending = renderer->frame_scratch.pending_nodes.data();
  const auto needed = renderer->frame_scratch.needed_nodes.bucket_count();
  const auto outputs = renderer->node_outputs.bucket_count();
  ASSERT_NE(visible, nullptr);
  ASSERT_NE(pending, nullptr);
  for (int frame = 0; frame < 3; ++frame) {
    c.current_time = 0.1 * (frame + 1);
    ASSERT_TRUE(render(frames, request_for(1)));
    EXPECT_EQ(renderer->frame_scratch.visible_order.data(), visible);
    EXPECT_EQ(renderer->frame_scratch.pending_nodes.data(), pending);
    EXPECT_EQ(renderer->frame_scratch.needed_nodes.bucket_count(), needed);
    EXPECT_EQ(renderer->node_outputs.bucket_count(), outputs);
    EXPECT_FALSE(renderer->frame_prepared);
  }
}

TEST(EffectHandlerRegistryTest, DefaultBoundsGrowByThePadding) {
  struct Padded final : EffectRenderHandler {
    float padding = 0;
    void init(const gpu::Device&, gpu::TextureFormat, std::uint32_t) override {}
    std::optional<gpu::Texture> apply(const EffectApplyContext&, const core::Effect&) const override {
      return std::nullopt;
    }
    float required_padding(const core::Effect&, const core::Composition*, core::EntityId,
                           double) const override {
      return padding;
    }
  };
  Padded h;
  const core::Effect effect{core::TransformEffect{}};
  const Bounds box{0, 0, 100, 50};
  EXPECT_EQ(h.visual_output_aabb(effect, nullptr, {}, box, 0), box);
  h.padding = 4;
  EXPECT_EQ(h.visual_output_aabb(effect, nullptr, {}, box, 0), (Bounds{-4, -4, 104, 54}));
  EXPECT_EQ(h.allocation_output_aabb(effect, nullptr, {}, box, 0), (Bounds{-4, -4, 104, 54}));
  h.padding = -3;
  EXPECT_EQ(h.visual_output_aabb(effect, nullptr, {}, box, 0), box);
  EXPECT_EQ(h.allocation_output_aabb(effect, nullptr, {}, box, 0), box);
}

// Captures what a logger target writes, as "level|message" lines, with the
// logger at debug level for the capture's life.
class LogCapture {
 public:
  explicit LogCapture(const std::string& target) : logger_(core::target_logger(target.c_str())) {
    level_ = logger_->level();
    logger_->set_level(spdlog::level::debug);
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out_);
    sink->set_pattern("%l|%v");
    logger_->sinks().push_back(std::move(sink));
  }
  ~LogCapture() {
    logger_->sinks().pop_back();
    logger_->set_level(level_);
  }
  std::string text() const { return out_.str(); }

 private:
  std::shared_ptr<spdlog::logger> logger_;
  spdlog::level::level_enum level_;
  std::ostringstream out_;
};

TEST_F(FrameRendererTest, RegistryHoldsTheListedHandlersAndAddsTransformWhenMissing) {
  {
    const LogCapture log("quorble_render::render::effects::macros");
    const auto all = register_effect_handlers(context->device, gpu::TextureFormat::Rgba8Unorm, 1);
    EXPECT_EQ(all.size(), effect_handler_registrations().size());
    EXPECT_TRUE(all.contains("Transform"));
    EXPECT_TRUE(all.contains("DirectMask"));
    EXPECT_NE(log.text().find("debug|Registering effect handler: Blur\n"), std::string::npos)
        << log.text();
    EXPECT_NE(log.text().find(fmt::format("debug|Total registered handlers: {}\n", all.size())),
              std::string::npos)
        << log.text();
  }
  const LogCapture registration("quorble_render::render::effects::macros");
  const LogCapture fallback_log("quorble_render::render::effects");
  const auto fallback =
      register_effect_handlers(context->device, gpu::TextureFormat::Rgba8Unorm, 1, {});
  ASSERT_EQ(fallback.size(), 1u);
  EXPECT_TRUE(fallback.contains("Transform"));
  EXPECT_EQ(registration.text(), "debug|Total registered handlers: 0\n");
  EXPECT_EQ(fallback_log.text().rfind("warning|Transform handler not found", 0), 0u)
      << fallback_log.text();
}

}  // namespace
}  // namespace quorble::render::testing
