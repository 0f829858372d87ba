#include "export/coordinator/frame_writer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include "export_scene.h"

namespace quorble::export_::testing {
namespace {

using coordinator::FrameWriterPool;

// An opaque frame of one colour (opaque, so unpremultiplying keeps it).
render::RgbaImage flat(std::uint32_t w, std::uint32_t h, std::uint8_t shade) {
  render::RgbaImage image{w, h, {}};
  image.pixels.resize(std::size_t{w} * h * 4);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = shade;
    image.pixels[i + 1] = std::uint8_t(255 - shade);
    image.pixels[i + 2] = 7;
    image.pixels[i + 3] = 255;
  }
  return image;
}

class FrameWriterTest : public ExportSceneTest {};

TEST_F(FrameWriterTest, FramesWrittenByManyWorkersComeBackInOrderWithTheirPixels) {
  constexpr std::uint32_t kFrames = 12;
  std::vector<std::optional<FrameWriterPool::Outcome>> outcomes;
  {
    FrameWriterPool pool(40, 24, true, 3);
    for (std::uint32_t i = 0; i < kFrames; ++i) {
      pool.submit(i, flat(40, 24, std::uint8_t(20 * i)), dir_ / fmt::format("f{}.png", i));
      // Whatever is done already may be taken while more frames come.
      while (auto done = pool.next(false)) outcomes.push_back(std::move(done));
    }
    while (outcomes.size() < kFrames) outcomes.push_back(pool.next(true));
  }
  for (std::uint32_t i = 0; i < kFrames; ++i) {
    ASSERT_TRUE(outcomes[i]);
    EXPECT_FALSE(outcomes[i]->write_failure) << i;
    EXPECT_FALSE(outcomes[i]->check_failure) << i;
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load((dir_ / fmt::format("f{}.png", i)).c_str(), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr) << i;
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 24);
    EXPECT_EQ(pixels[(5 * 40 + 9) * 4], 20 * i);
    EXPECT_EQ(pixels[(5 * 40 + 9) * 4 + 1], 255 - 20 * i);
    stbi_image_free(pixels);
  }
}

TEST_F(FrameWriterTest, AFailedWriteIsReportedAtItsOwnFrame) {
  FrameWriterPool pool(8, 8, true, 2);
  const struct {
    std::filesystem::path path;
    bool fails;
  } frames[] = {{dir_ / "a.png", false}, {dir_ / "missing/b.png", true}, {dir_ / "c.png", false}};
  for (std::size_t i = 0; i < std::size(frames); ++i) pool.submit(i, flat(8, 8, 1), frames[i].path);
  for (const auto& f : frames) {
    const auto outcome = pool.next(true);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->write_failure.has_value(), f.fails) << f.path;
    // A file that was not written is not checked.
    EXPECT_FALSE(outcome->check_failure) << f.path;
  }
  EXPECT_FALSE(pool.next(false));
}

}  // namespace
}  // namespace quorble::export_::testing
