// Image files and pixels as layer textures: SVG rasterised and premultiplied
// exactly once when drawn, raster files decoded, oversized images fitted to
// the device.
#include <stb_image_write.h>
#include <sys/stat.h>

#include <fstream>
#include <random>

#include "render/image_loader.h"
#include "render/prepare/instance.h"
#include "render/prepare/prepare_context.h"
#include "render_fixture.h"

namespace quorble::render::testing {
namespace {

class ImageLoaderTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / ("quorble-image-test-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    RendererTest::TearDown();
  }
  std::filesystem::path write(const std::string& name, const std::string& text) {
    const auto path = dir / name;
    std::ofstream(path) << text;
    return path;
  }
  // Draws the image as a 4 x 4 textured layer through the image pipeline.
  RgbaImage draw(const ImageTexture& image) {
    start(4, 4);
    RenderData data;
    const auto quad = centered_textured_quad(4, 4);
    append_batch(data, quad.vertices, quad.indices, default_instance(frame_projection(4, 4)).front());
    data.texture_key = "image:v2:test";
    auto e = encoder();
    auto layer = renderer->render_layer_to_texture(e, data, &image.bind_group);
    EXPECT_TRUE(layer) << layer.error().message;
    submit(e);
    return layer ? read(layer->texture) : RgbaImage{};
  }
  std::filesystem::path dir;
};

constexpr const char* kHalfRedSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">)"
    R"(<rect width="4" height="4" fill="#ff0000" fill-opacity="0.5"/></svg>)";

TEST_F(ImageLoaderTest, SvgIsPremultipliedOnceWhenDrawn) {
  const auto path = write("half.SVG", kHalfRedSvg);
  auto image = create_texture_from_image_file(context->device, context->queue, path,
                                              renderer->resources.pipelines.image_bind_group_layout);
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->texture.width(), 4u);
  const auto pixels = draw(*image);
  // Premultiplied half red: (128, 0, 0, 128); drawn twice premultiplied it
  // would be (64, 0, 0, 128).
  EXPECT_TRUE(near(pixel_at(pixels, 1, 1), {128, 0, 0, 128}, 2));
}

TEST_F(ImageLoaderTest, RasterFilesDecodeAndNamesWithoutExtensionAreNotSvg) {
  const std::vector<std::uint8_t> px{0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0};
  const auto png = dir / "tiny.png";
  ASSERT_TRUE(stbi_write_png(png.c_str(), 2, 2, 4, px.data(), 8));
  const auto decoded = decode_image_file(png);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->width, 2u);
  EXPECT_EQ(decoded->rgba, px);
  // A file named "svg" goes to the codecs, which cannot read SVG text.
  const auto bare = write("svg", kHalfRedSvg);
  EXPECT_FALSE(decode_image_file(bare));
  EXPECT_FALSE(decode_image_file(dir / "missing.png"));
  EXPECT_FALSE(decode_image_file(write("broken.svg", "<svg")));
}

TEST_F(ImageLoaderTest, OnlyRegularFilesOfBoundedSizeAreRead) {
  // A pipe would block a plain open until a writer came; a folder and a
  // header promising 20000 x 20000 pixels (1.6 GB decoded) are refused
  // before anything large is allocated.
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "pipe.svg").c_str(), 0600), 0);
  std::filesystem::create_directories(dir / "folder.png");
  const auto huge = write("huge.ppm", "P6\n20000 20000\n255\n");
  const struct {
    std::filesystem::path path;
    const char* reason;
  } cases[] = {{dir / "pipe.png", "not a regular file"},
               {dir / "pipe.svg", "not a regular file"},
               {dir / "folder.png", "not a regular file"},
               {huge, "20000x20000 pixels is too large"}};
  for (const auto& c : cases) {
    const auto decoded = decode_image_file(c.path);
    ASSERT_FALSE(decoded) << c.path;
    EXPECT_NE(decoded.error().find(c.reason), std::string::npos) << decoded.error();
  }
}

TEST_F(ImageLoaderTest, ImagesBeyondTheDeviceLimitAreScaledDown) {
  const auto max = context->max_texture_dimension_2d();
  std::vector<std::uint8_t> px(std::size_t{max + 100} * 2 * 4, 255);
  auto image = create_texture_from_rgba(context->device, context->queue, px, max + 100, 2, "Wide",
                                        renderer->resources.pipelines.image_bind_group_layout);
  ASSERT_TRUE(image) << image.error().message;
  EXPECT_EQ(image->texture.width(), max);
  EXPECT_EQ(image->texture.height(), 2u);
  EXPECT_FALSE(create_texture_from_rgba(context->device, context->queue, px, 0, 2, "Empty",
                                        renderer->resources.pipelines.image_bind_group_layout));
}

TEST_F(ImageLoaderTest, HugeSvgDrawingsAreRasterisedWithinTheTextureLimit) {
  const auto path = write("poster.svg",
                          R"(<svg xmlns="http://www.w3.org/2000/svg" width="40000" height="20000">)"
                          R"(<rect width="40000" height="20000" fill="#00ff00"/></svg>)");
  const auto decoded = decode_image_file(path);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->width, 8192u);
  EXPECT_EQ(decoded->height, 4096u);
  EXPECT_EQ(decoded->rgba.size(), 8192u * 4096u * 4u);
}

TEST(Unpremultiply, RestoresStraightColour) {
  std::vector<std::uint8_t> px{64, 32, 0, 128, 10, 10, 10, 0, 200, 100, 50, 255};
  unpremultiply(px);
  EXPECT_EQ(px, (std::vector<std::uint8_t>{128, 64, 0, 128, 10, 10, 10, 0, 200, 100, 50, 255}));
}

}  // namespace
}  // namespace quorble::render::testing
