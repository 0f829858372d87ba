// What a layer visibly covers: reduced on the GPU to a pixel rectangle,
// read back and turned into a composition-space quad.
#include <gtest/gtest.h>

#include <bit>

#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/components/motion_blur.h"
#include "core/composition/composition.h"
#include "render/frame_renderer.h"
#include "render/visual_bounds.h"
#include "render_fixture.h"

namespace quorble::render {
namespace {

std::array<std::byte, 20> record(std::uint32_t peak, PixelBounds b) {
  std::array<std::byte, 20> out{};
  const std::uint32_t values[5] = {peak, b[0], b[1], b[2], b[3]};
  for (std::size_t v = 0; v < 5; ++v)
    for (std::size_t i = 0; i < 4; ++i) out[v * 4 + i] = std::byte(values[v] >> (8 * i));
  return out;
}

TEST(VisualBoundsRecordTest, APeakOfZeroOrAnEmptyExtentMeansNoPixels) {
  const std::uint32_t one = std::bit_cast<std::uint32_t>(1.0f);
  EXPECT_EQ(decode_bounds_record(record(one, {3, 5, 4, 6})), (PixelBounds{3, 5, 4, 6}));
  EXPECT_EQ(decode_bounds_record(record(0, {3, 5, 4, 6})), std::nullopt);
  EXPECT_EQ(decode_bounds_record(record(one, {0xFFFFFFFF, 0xFFFFFFFF, 0, 0})), std::nullopt);
  EXPECT_EQ(decode_bounds_record(record(one, {4, 5, 4, 6})), std::nullopt);
}

TEST(VisualBoundsRecordTest, ASlotKeepsItsFirstValue) {
  PixelBoundsSlot slot;
  EXPECT_FALSE(slot.get());
  slot.set(PixelBounds{1, 2, 3, 4});
  slot.set(std::nullopt);
  EXPECT_EQ(slot.get(), std::optional(std::optional(PixelBounds{1, 2, 3, 4})));
}

TEST(VisualBoundsRecordTest, TrimmingDropsUnrequestedLayersOnlyBeyondTheLimit) {
  std::set<core::EntityId> requested;
  LayerBoundsMap layers;
  for (std::uint32_t i = 0; i < kFrameLayerLimit; ++i) layers[core::EntityId(i, 1)] = std::nullopt;
  requested.insert(core::EntityId(7, 1));
  trim_frame(layers, requested);
  EXPECT_EQ(layers.size(), kFrameLayerLimit);
  layers[core::EntityId(kFrameLayerLimit, 1)] = std::nullopt;
  trim_frame(layers, requested);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_TRUE(layers.contains(core::EntityId(7, 1)));
}

TEST(VisualBoundsRecordTest, AFlatLayerCoveringItsTextureGivesItsRectangle) {
  core::Composition composition;
  LayerVisualBounds b;
  b.bounds = {-960, -540, 960, 540};
  b.texture_width = 1920;
  b.texture_height = 1080;
  b.pixel_bounds = std::make_shared<PixelBoundsSlot>();
  EXPECT_FALSE(b.composition_quad(composition, core::EntityId(1, 1), 1920, 1080));
  b.pixel_bounds->set(PixelBounds{0, 0, 1920, 1080});
  const auto quad = b.composition_quad(composition, core::EntityId(1, 1), 1920, 1080);
  ASSERT_TRUE(quad);
  using Q = std::array<std::array<float, 2>, 4>;
  EXPECT_EQ(*quad, (Q{{{-960, -540}, {960, -540}, {960, 540}, {-960, 540}}}));
}

TEST(VisualBoundsRecordTest, OnlyAPendingFrameOfThisCompositionMissingALayerNeedsRendering) {
  core::Composition composition;
  composition.id = 3;
  VisualBounds state;
  EXPECT_FALSE(state.needs_frame(composition));
  const FrameKey key = testing::current_frame_key(composition);
  state.pending = key;
  EXPECT_FALSE(state.needs_frame(composition));  // nothing requested
  const core::EntityId a(1, 1), b(2, 1);
  state.requested_layers = {a, b};
  EXPECT_TRUE(state.needs_frame(composition));
  MeasuredFrame frame;
  frame.layers[a] = std::nullopt;
  state.frames.insert(key, frame);
  EXPECT_TRUE(state.needs_frame(composition));
  frame.layers[b] = std::nullopt;  // measured as empty still counts
  state.frames.insert(key, frame);
  EXPECT_FALSE(state.needs_frame(composition));
  composition.current_time = 1.0;
  state.frames.clear();
  EXPECT_FALSE(state.needs_frame(composition));  // another time
}

class VisualBoundsTest : public testing::RendererTest {
 protected:
  // Measures a w x h texture whose only non-zero alphas are `dots`.
  std::optional<PixelBounds> measure(std::uint32_t w, std::uint32_t h,
                                     std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint8_t>> dots) {
    std::vector<std::uint8_t> px(w * h * 4, 0);
    for (const auto& [x, y, a] : dots) px[(y * w + x) * 4 + 3] = a;
    const auto texture = texture_of(w, h, px);
    auto measurement = Measurement::create(context->device);
    EXPECT_TRUE(measurement) << measurement.error();
    if (!measurement) return std::nullopt;
    auto e = encoder();
    auto buffer = measurement->encode(context->device, e, view_of(texture), w, h);
    EXPECT_TRUE(buffer);
    auto target = context->device.create_buffer(
        {"Layer bounds readback", 20, gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
    EXPECT_TRUE(target);
    (void)e.copy_buffer_to_buffer(*buffer, 0, *target, 0, 20);
    submit(e);
    BoundsReadback readback{{std::make_shared<PixelBoundsSlot>()}, *target};
    const auto slot = readback.slots[0];
    const auto resolved = std::move(readback).resolve(context->device);
    EXPECT_TRUE(resolved) << resolved.error();
    const auto value = slot->get();
    EXPECT_TRUE(value);
    return value ? *value : std::nullopt;
  }
};

TEST_F(VisualBoundsTest, PixelsBelowOnePercentOfThePeakDoNotCount) {
  EXPECT_EQ(measure(9, 17, {}), std::nullopt);
  EXPECT_EQ(measure(9, 17, {{3, 5, 255}}), (PixelBounds{3, 5, 4, 6}));
  // With a peak of 1, 1/255 lies below 1 % and 3/255 above it.
  EXPECT_EQ(measure(9, 17, {{3, 5, 255}, {0, 0, 1}, {8, 16, 3}}), (PixelBounds{3, 5, 9, 17}));
  // A peak of 100/255 makes 1/255 count.
  EXPECT_EQ(measure(9, 17, {{3, 5, 100}, {0, 0, 1}}), (PixelBounds{0, 0, 4, 6}));
}

// The compositor measures a motion-blurred layer from its accumulation (in
// composition space); other layers are measured from their own output. At
// any preview scale the quad is in composition units.
TEST_F(VisualBoundsTest, AFrameMeasuresTheRequestedLayersForTheViewport) {
  struct Case {
    bool motion_blur;
    std::uint32_t scale;
  };
  for (const Case& k : {Case{false, 100}, Case{true, 100}, Case{false, 50}, Case{true, 50}}) {
    SCOPED_TRACE(::testing::Message() << "motion blur " << k.motion_blur << ", scale " << k.scale);
    renderer->clear_runtime_caches_preserve_preview_disk();
    core::Composition c;
    c.id = 1;
    c.config.width = 64;
    c.config.height = 64;
    c.config.frame_rate = 30;
    c.config.msaa_enabled = false;
    c.config.motion_blur_enabled = k.motion_blur;
    const auto box = c.create_entity("Box");
    core::ShapeContent shape;
    shape.shape_type = core::Property<core::ShapeType>(core::ShapeType{core::ShapeType::Rect{}});
    shape.width = core::Property<float>(20.0f);
    shape.height = core::Property<float>(10.0f);
    shape.separate_size = core::Property<bool>(true);
    shape.fill_color =
        core::Property<core::ColorValue>(core::ColorValue::make_solid({1, 1, 1, 1}));
    c.set_content(box, core::Content(shape));
    core::Transform t;
    t.position_x = 10;
    c.set_transform(box, t);
    if (k.motion_blur) c.set_motion_blur(box, core::MotionBlurComponent{});
    const CompositionLookup lookup = [&](std::uint32_t id) { return id == 1 ? &c : nullptr; };

    FrameRenderer frames(*renderer);
    VisualBounds& state = renderer->visual_bounds;
    const FrameKey key = testing::current_frame_key(c);
    state.pending = key;
    state.requested_layers = {box};
    ASSERT_TRUE(state.needs_frame(c));

    FrameRequest request;
    request.composition_id = 1;
    request.logical_width = request.logical_height = 64;
    request.render_width = request.render_height = 64 * k.scale / 100;
    request.preview_scale_percent = k.scale;
    auto snapshot = EvaluationSnapshotBuilder::build(lookup, request);
    ASSERT_TRUE(snapshot);
    auto prepared = frames.prepare(lookup, request, *snapshot);
    ASSERT_TRUE(prepared);
    auto e = encoder();
    ASSERT_TRUE(frames.execute(lookup, request, *snapshot, *prepared, e));
    auto readback = renderer->prepare_visual_bounds_readback(c, e);
    ASSERT_TRUE(readback);
    submit(e);
    ASSERT_TRUE(std::move(*readback).resolve(context->device));
    EXPECT_FALSE(state.needs_frame(c));
    // Everything is read back: nothing is left for a second readback.
    auto again = encoder();
    EXPECT_FALSE(renderer->prepare_visual_bounds_readback(c, again));
    submit(again);

    const auto bounds = renderer->latest_layer_visual_bounds(c, box);
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->composition_space, k.motion_blur);
    const auto quad = bounds->composition_quad(c, box, 64, 64);
    ASSERT_TRUE(quad);
    // The 20 x 10 box centred 10 to the right of the frame's centre.
    const float tolerance = 100.0f / float(k.scale) + 0.5f;
    EXPECT_NEAR((*quad)[0][0], 0.0f, tolerance);
    EXPECT_NEAR((*quad)[1][0], 20.0f, tolerance);
    EXPECT_NEAR((*quad)[0][1] + (*quad)[2][1], 0.0f, tolerance);
    EXPECT_NEAR(std::fabs((*quad)[2][1] - (*quad)[0][1]), 10.0f, tolerance);
  }
}

}  // namespace
}  // namespace quorble::render
