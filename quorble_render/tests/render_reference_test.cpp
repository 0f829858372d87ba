// A composition of shapes and a text layer rendered at 1080p and compared
// with a stored low-resolution reference. On a difference the test writes
// the rendered image next to the reference ("<name>.actual.png") so a
// person can look at both.
#include <stb_image.h>
#include <stb_image_write.h>

#include <filesystem>

#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/components/content/text.h"
#include "prepare_test_support.h"
#include "render/geometry/geometry_generator.h"
#include "render/impls/content_prepare.h"
#include "render_fixture.h"

namespace quorble::render::testing {
namespace {

using namespace testing_support;
using core::Color;
using core::ColorValue;

const std::string kRenderReferenceFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr std::uint32_t kRenderReferenceWidth = 1920, kHeight = 1080, kDown = 10;
// Each channel of each 10 x 10 block mean within this of the reference: the
// rasteriser is deterministic, so only a change of what is drawn exceeds it.
constexpr int kRenderReferenceTolerance = 6;

core::Mat4 translation(float x, float y) {
  core::Mat4 m = core::Mat4::identity();
  m.at(0, 3) = x;
  m.at(1, 3) = y;
  return m;
}

core::ShapeContent render_reference_shape(core::ShapeType type, float w, float h, ColorValue fill, float stroke = 0,
                         Color stroke_color = {1, 1, 1, 1}) {
  core::ShapeContent c;
  c.shape_type = core::Property<core::ShapeType>(type);
  c.width = core::Property<float>(w);
  c.height = core::Property<float>(h);
  c.separate_size = core::Property<bool>(true);
  c.fill_color = core::Property<ColorValue>(fill);
  c.stroke_width = core::Property<float>(stroke);
  c.stroke_color = core::Property<ColorValue>(ColorValue::make_solid(stroke_color));
  return c;
}

std::vector<std::uint8_t> downscale(const RgbaImage& image) {
  const std::uint32_t w = image.width / kDown, h = image.height / kDown;
  std::vector<std::uint8_t> out(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        unsigned sum = 0;
        for (std::uint32_t dy = 0; dy < kDown; ++dy)
          for (std::uint32_t dx = 0; dx < kDown; ++dx)
            sum += image.pixels[((std::size_t{y} * kDown + dy) * image.width + x * kDown + dx) * 4 + c];
        out[(std::size_t{y} * w + x) * 4 + c] = std::uint8_t((sum + kDown * kDown / 2) / (kDown * kDown));
      }
  return out;
}

class ReferenceImageTest : public RendererTest {};

TEST_F(ReferenceImageTest, ShapesAndTextAt1080p) {
  if (!std::filesystem::is_regular_file(kRenderReferenceFont)) GTEST_SKIP() << "DejaVu Sans is not installed";
  start(kRenderReferenceWidth, kHeight, 4);
  RenderCache cache;
  geometry::GeometryGenerator tessellator;
  FixedHooks hooks;
  hooks.transform = core::Mat4::identity();
  // By-name numbers (bold, italic, baseline shift) are 0.
  hooks.context.system.number = 0.0f;
  PrepareContext ctx = make_context(cache, tessellator, hooks);
  ctx.composition = &composition;
  const Mat4 projection = frame_projection(kRenderReferenceWidth, kHeight);

  ColorValue gradient = ColorValue::make_solid({0, 0, 0, 1});
  gradient.style = core::ColorStyle::Linear;
  gradient.gradient_start = {0.1f, 0.4f, 1.0f, 1.0f};
  gradient.gradient_end = {0.9f, 0.2f, 0.8f, 1.0f};
  gradient.gradient_stop_count = 0;

  core::TextContent text;
  text.text = core::Property<std::string>(std::string("Quorble"));
  text.font_path = core::Property<std::string>(kRenderReferenceFont);
  text.font_size = core::Property<float>(160.0f);
  text.fill_color = core::Property<ColorValue>(ColorValue::make_solid({0.2f, 0.9f, 0.4f, 1.0f}));

  struct Layer {
    core::Content content;
    core::Mat4 transform;
    float opacity;
    std::uint8_t blend;
  };
  const std::vector<Layer> layers = {
      {core::Content(render_reference_shape(core::ShapeType{core::ShapeType::Rect{}}, 700, 360,
                           ColorValue::make_solid({0.85f, 0.15f, 0.1f, 1}), 16)),
       translation(-420, 180), 1.0f, 0},
      {core::Content(render_reference_shape(core::ShapeType{core::ShapeType::Circle{}}, 480, 480, gradient)),
       translation(330, 120), 0.8f, 0},
      {core::Content(render_reference_shape(core::ShapeType{core::ShapeType::Star{}}, 420, 420,
                           ColorValue::make_solid({1.0f, 0.85f, 0.1f, 1}))),
       translation(-120, 20), 1.0f, 3 /* Screen */},
      {core::Content(text), translation(0, -380), 1.0f, 0},
  };

  auto e = encoder();
  ASSERT_TRUE(renderer->clear_composition(e, {0.12, 0.12, 0.14, 1.0}));
  for (std::uint32_t i = 0; i < layers.size(); ++i) {
    const core::EntityId id = composition.create_entity("Layer " + std::to_string(i));
    const auto data = prepare(layers[i].content, ctx, id, projection);
    ASSERT_TRUE(data.has_value()) << "layer " << i;
    auto texture = renderer->render_layer_to_texture(e, *data);
    ASSERT_TRUE(texture) << texture.error().message;
    LayerCompositeRecord record;
    record.slot = i;
    record.layer = id;
    record.opacity = layers[i].opacity;
    record.blend_mode = layers[i].blend;
    record.transform = layers[i].transform;
    record.bounds = texture->bounds;
    record.texture = texture->view;
    renderer->composite_layer(composition, e, record);
  }
  submit(e);
  auto image = renderer->capture_composition();
  ASSERT_TRUE(image) << image.error();
  const auto small = downscale(*image);
  const std::uint32_t w = kRenderReferenceWidth / kDown, h = kHeight / kDown;

  const std::filesystem::path reference = std::filesystem::path(QUORBLE_TEST_DATA_DIR) / "composite_reference.png";
  const std::filesystem::path actual = std::filesystem::path(QUORBLE_TEST_DATA_DIR) / "composite_reference.actual.png";
  int rw = 0, rh = 0, rc = 0;
  stbi_uc* stored = stbi_load(reference.c_str(), &rw, &rh, &rc, 4);
  int worst = 0;
  if (stored && rw == int(w) && rh == int(h)) {
    for (std::size_t i = 0; i < small.size(); ++i) worst = std::max(worst, std::abs(int(small[i]) - int(stored[i])));
  } else {
    worst = 256;
  }
  if (stored) stbi_image_free(stored);
  if (worst > kRenderReferenceTolerance) {
    stbi_write_png(actual.c_str(), int(w), int(h), 4, small.data(), int(w * 4));
    FAIL() << "rendered image differs from " << reference << " by up to " << worst
           << " per channel; wrote " << actual;
  }
  std::filesystem::remove(actual);
}

}  // namespace
}  // namespace quorble::render::testing
