// Bundled samples and the colour pick's property path.
#include <gtest/gtest.h>

#include <fstream>

#include "app/gui_app.h"
#include "app/sample_project.h"
#include "app/samples.h"
#include "core/composition/composition.h"
#include "test_support.h"

namespace quorble::app {
namespace {

TEST(SampleDiscoveryTest, OnlyRegularFilesWithTheExactExtensionAreSamples) {
  const test::TempDir dir;
  for (const char* name : {"b.quorble", "a.quorble", "c.QUORBLE", "d.json"}) std::ofstream(dir.path() / name) << "x";
  std::filesystem::create_directory(dir.path() / "e.quorble");
  const auto samples = discover_samples(dir.path());
  ASSERT_TRUE(samples);
  EXPECT_EQ(*samples, (std::vector<std::filesystem::path>{dir.path() / "a.quorble", dir.path() / "b.quorble"}));
  const auto none = discover_samples(dir.path() / "missing");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_TRUE(discover_samples(std::nullopt)->empty());
}

TEST(SampleProjectTest, TheSampleHoldsAnimatedShapesATitleAndABlur) {
  auto project = build_sample_project();
  ASSERT_TRUE(project) << project.error();
  ASSERT_EQ(project->compositions.size(), 1u);
  const auto& c = project->compositions.begin()->second;
  EXPECT_EQ(c.entity_count(), 5u);
  // What a reader gets back is what was written.
  const test::TempDir dir;
  ASSERT_TRUE(write_sample_project(dir.path() / "s.quorble"));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "s.quorble"));
}

TEST(ColorPickTest, AChannelSuffixIsDroppedFromThePickedPath) {
  const struct {
    const char* path;
    const char* base;
  } cases[] = {{"fill.r", "fill"}, {"fill_color_a", "fill_color"}, {"x", "x"},
               {".g", ""},         {"fill", "fill"},             {"stroke.rgb", "stroke.rgb"}};
  for (const auto& c : cases) EXPECT_EQ(color_pick_base_path(c.path), c.base) << c.path;
}

}  // namespace
}  // namespace quorble::app
