// A whole composition rendered through the frame renderer and compared with
// a stored reference: shapes with strokes and a gradient, text, an image, a
// precomposition, a parented layer, a blur, colour effects and a track
// matte. On a difference the test writes "<name>.actual.png" beside the
// reference so a person can look at both.
#include <stb_image.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <filesystem>

#include "core/components/content/content.h"
#include "core/components/content/image.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/shape.h"
#include "core/components/content/text.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/color.h"
#include "core/components/effect/impls/distort.h"
#include "core/components/effect/impls/transition.h"
#include "core/composition/entity_manager.h"
#include "core/project/asset_registry.h"
#include "render/frame_renderer.h"
#include "render_fixture.h"

namespace quorble::render::testing {
namespace {

using core::Color;
using core::ColorValue;

const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr std::uint32_t kWidth = 320, kHeight = 180, kBlock = 4;
// Each channel of each 4 x 4 block mean within this of the reference: the
// rasteriser is deterministic, so only a change of what is drawn exceeds it.
constexpr int kTolerance = 8;
// At half scale, edges that fall between texels are filtered where the full
// frame has them sharp (the nested picture's corner moves a block mean by
// 18); a layer missing, moved by a pixel or coloured wrongly moves it by far
// more.
constexpr int kHalfScaleTolerance = 24;

core::Content shape(core::ShapeType type, float w, float h, ColorValue fill, float stroke = 0,
                    Color stroke_color = {1, 1, 1, 1}) {
  core::ShapeContent c;
  c.shape_type = core::Property<core::ShapeType>(type);
  c.width = core::Property<float>(w);
  c.height = core::Property<float>(h);
  c.separate_size = core::Property<bool>(true);
  c.fill_color = core::Property<ColorValue>(fill);
  c.stroke_width = core::Property<float>(stroke);
  c.stroke_color = core::Property<ColorValue>(ColorValue::make_solid(stroke_color));
  return core::Content(c);
}

core::Content rect(float w, float h, Color fill, float stroke = 0) {
  return shape(core::ShapeType{core::ShapeType::Rect{}}, w, h, ColorValue::make_solid(fill), stroke);
}

// The mean of each channel of each block x block square, row by row.
std::vector<int> block_means(const std::uint8_t* pixels, std::uint32_t w, std::uint32_t h,
                             std::uint32_t block) {
  std::vector<int> out;
  for (std::uint32_t by = 0; by < h / block; ++by)
    for (std::uint32_t bx = 0; bx < w / block; ++bx)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (std::uint32_t y = 0; y < block; ++y)
          for (std::uint32_t x = 0; x < block; ++x)
            sum += pixels[((by * block + y) * w + bx * block + x) * 4 + c];
        out.push_back(sum / int(block * block));
      }
  return out;
}

class FrameReferenceTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("quorble_frame_reference_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    RendererTest::TearDown();
  }

  // A 32 x 32 image of four coloured quarters.
  std::string write_image() {
    std::vector<std::uint8_t> px(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const int q = (y < 16 ? 0 : 2) + (x < 16 ? 0 : 1);
        const std::uint8_t colours[4][3] = {{255, 255, 255}, {255, 128, 0}, {0, 128, 255}, {128, 0, 255}};
        std::uint8_t* p = &px[(y * 32 + x) * 4];
        p[0] = colours[q][0];
        p[1] = colours[q][1];
        p[2] = colours[q][2];
        p[3] = 255;
      }
    const std::string path = (dir_ / "quarters.png").string();
    stbi_write_png(path.c_str(), 32, 32, 4, px.data(), 32 * 4);
    return path;
  }

  std::filesystem::path dir_;
};

TEST_F(FrameReferenceTest, WholeCompositionMatchesTheReference) {
  if (!std::filesystem::is_regular_file(kFont)) GTEST_SKIP() << "DejaVu Sans is not installed";
  std::map<std::uint32_t, core::Composition> project;
  const auto registry = std::make_shared<core::ProjectAssetManager>();
  core::ProjectAsset asset;
  asset.id = 5;
  asset.file_path = write_image();
  asset.metadata = core::ImageMetadata{32, 32};
  registry->insert(asset);
  const auto settings = [&](core::Composition& c, std::uint32_t id, std::uint32_t w, std::uint32_t h) {
    c.id = id;
    c.config.width = w;
    c.config.height = h;
    c.config.frame_rate = 30;
    c.config.msaa_enabled = false;
    c.config.motion_blur_enabled = false;
    c.asset_manager = registry;
  };

  core::Composition& child = project[2];
  settings(child, 2, 80, 60);
  layer(child, "Child Back", rect(80, 60, {0.15f, 0.35f, 0.15f, 1}), 0, 0);
  layer(child, "Child Star",
      shape(core::ShapeType{core::ShapeType::Star{}}, 44, 44, ColorValue::make_solid({1, 0.85f, 0.1f, 1})),
      0, 0);

  core::Composition& c = project[1];
  settings(c, 1, kWidth, kHeight);
  // Bottom to top.
  const auto box = layer(c, "Box", rect(110, 60, {0.85f, 0.15f, 0.1f, 1}, 6), -90, 40);
  const auto satellite = layer(c, "Satellite", rect(18, 18, {0.1f, 0.9f, 0.9f, 1}), 0, 0);
  ASSERT_TRUE(c.set_parent(satellite, box));
  core::Transform offset;
  offset.position_x = 45;
  offset.position_y = 40;
  offset.parent = box;
  c.set_transform(satellite, offset);

  ColorValue gradient = ColorValue::make_solid({0, 0, 0, 1});
  gradient.style = core::ColorStyle::Linear;
  gradient.gradient_start = {0.1f, 0.4f, 1.0f, 1.0f};
  gradient.gradient_end = {0.9f, 0.2f, 0.8f, 1.0f};
  gradient.gradient_stop_count = 0;
  layer(c, "Ellipse", shape(core::ShapeType{core::ShapeType::Circle{}}, 100, 70, gradient, 4), 85, 40);

  core::ImageContent image;
  image.asset_id = core::Property<std::string>(std::string("5"));
  layer(c, "Image", core::Content(image), -125, -50);

  core::PrecompositionContent nested;
  nested.composition_id = core::Property<std::uint32_t>(2u);
  nested.width = core::Property<float>(80.0f);
  nested.height = core::Property<float>(60.0f);
  layer(c, "Nested", core::Content(nested), 115, -45);

  const auto blurred = layer(c, "Blurred", rect(36, 36, {0.9f, 0.1f, 0.9f, 1}), -45, -45);
  core::BlurEffect blur;
  blur.radius.set_base(5.0f);
  c.add_effect(blurred, core::Effect(blur));

  // A gradient turned by 120 degrees, cut into three levels per channel and
  // then inverted by a quarter: one pass per colour effect.
  ColorValue warm = ColorValue::make_solid({0, 0, 0, 1});
  warm.style = core::ColorStyle::Linear;
  warm.gradient_start = {0.95f, 0.3f, 0.1f, 1.0f};
  warm.gradient_end = {0.95f, 0.9f, 0.2f, 1.0f};
  warm.gradient_stop_count = 0;
  const auto graded = layer(c, "Graded", shape(core::ShapeType{core::ShapeType::Rect{}}, 60, 40, warm), 35, -50);
  core::HueSaturationEffect turn;
  turn.hue.set_base(120.0f);
  c.add_effect(graded, core::Effect(turn));
  core::PosterizeEffect levels;
  levels.levels.set_base(3u);
  c.add_effect(graded, core::Effect(levels));
  core::InvertEffect invert;
  invert.strength.set_base(0.25f);
  c.add_effect(graded, core::Effect(invert));

  // The title shows only where its hidden matte lies: a band through the
  // middle of the first letters, ending inside the third.
  const auto matte = layer(c, "Title Matte", rect(100, 20, {1, 1, 1, 1}), -50, -6);
  core::LayerMetadata hidden = *c.get_layer(matte);
  hidden.visible = false;
  ASSERT_TRUE(c.set_layer(matte, hidden));
  core::TextContent text;
  text.text = core::Property<std::string>(std::string("Quorble"));
  text.font_path = core::Property<std::string>(kFont);
  text.font_size = core::Property<float>(34.0f);
  text.fill_color = core::Property<ColorValue>(ColorValue::make_solid({0.2f, 0.9f, 0.4f, 1.0f}));
  const auto title = layer(c, "Title", core::Content(text), -60, -5);
  core::MaskEffect mask;
  mask.source.set_base(core::MaskSource{"Title Matte"});
  c.add_effect(title, core::Effect(mask));

  const CompositionLookup lookup = [&](std::uint32_t id) -> core::Composition* {
    const auto it = project.find(id);
    return it == project.end() ? nullptr : &it->second;
  };
  // Full size, then half the preview scale into a half-size target: each
  // rendered block then covers a reference block of twice the side.
  FrameRenderer frames(*renderer);
  const auto reference = std::filesystem::path(QUORBLE_TEST_DATA_DIR) / "frame_reference.png";
  int rw = 0, rh = 0, rc = 0;
  stbi_uc* stored = stbi_load(reference.c_str(), &rw, &rh, &rc, 4);
  const bool usable = stored && rw == int(kWidth) && rh == int(kHeight);
  for (const std::uint32_t scale : {100u, 50u}) {
    FrameRequest request;
    request.composition_id = 1;
    request.logical_width = kWidth;
    request.logical_height = kHeight;
    request.render_width = kWidth * scale / 100;
    request.render_height = kHeight * scale / 100;
    request.preview_scale_percent = scale;
    auto snapshot = EvaluationSnapshotBuilder::build(lookup, request);
    ASSERT_TRUE(snapshot) << snapshot.error().to_string();
    auto prepared = frames.prepare(lookup, request, *snapshot);
    ASSERT_TRUE(prepared) << prepared.error().to_string();
    auto e = encoder();
    auto outcome = frames.execute(lookup, request, *snapshot, *prepared, e);
    submit(e);
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    const auto& frame = std::get<RenderedFrame>(*outcome);
    EXPECT_TRUE(frame.diagnostics.issues.empty()) << frame.diagnostics.issues[0].message;

    const RgbaImage rendered = read_composition();
    ASSERT_EQ(rendered.width, request.render_width);
    const std::uint32_t factor = 100 / scale;
    int worst = 256;
    if (usable) {
      const auto want = block_means(stored, kWidth, kHeight, kBlock * factor);
      const auto got = block_means(rendered.pixels.data(), rendered.width, rendered.height, kBlock);
      worst = 0;
      for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
    }
    const auto actual = std::filesystem::path(QUORBLE_TEST_DATA_DIR) /
                        (scale == 100 ? std::string("frame_reference.actual.png")
                                      : "frame_reference.actual-" + std::to_string(scale) + ".png");
    if (worst > (scale == 100 ? kTolerance : kHalfScaleTolerance)) {
      stbi_write_png(actual.c_str(), int(rendered.width), int(rendered.height), 4,
                     rendered.pixels.data(), int(rendered.width * 4));
      ADD_FAILURE() << "rendered frame at scale " << scale << " differs from " << reference
                    << " by up to " << worst << " per channel; wrote " << actual;
    } else {
      std::filesystem::remove(actual);
    }
  }
  if (stored) stbi_image_free(stored);
}

}  // namespace
}  // namespace quorble::render::testing
