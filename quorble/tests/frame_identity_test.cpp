// Which cached preview frame may be shown: preview size, scope, the
// configuration hash and the frame hash.
#include <gtest/gtest.h>

#include "api/session/application.h"
#include "app/frame_identity.h"
#include "command/actions/layer.h"
#include "core/composition/composition.h"

namespace quorble::app {
namespace {

TEST(PreviewSizeTest, ScaleIsClampedSidesRoundedAndFittedToTheDevice) {
  const struct {
    std::uint32_t scale, max_side, w, h, out_w, out_h;
  } cases[] = {
      {10, 16384, 1920, 1080, 480, 270},       {100, 16384, 20000, 10000, 16384, 8192},
      {25, 16384, 1, 1, 1, 1},                 {50, 16384, 1920, 1080, 960, 540},
      {100, 16384, 0, 0, 1, 1},                {250, 16384, 100, 100, 100, 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(preview_render_dimensions(c.scale, c.max_side, c.w, c.h), std::make_pair(c.out_w, c.out_h))
        << c.scale << " " << c.w << "x" << c.h;
  }
}

TEST(FrameHashTest, TheUnclampedScaleAndTheEditorCompositionEnterTheConfigurationHash) {
  core::Composition c;
  const auto base = preview_config_only_hash(25, c, 1, 1920, 1080, 480, 270);
  EXPECT_NE(preview_config_only_hash(10, c, 1, 1920, 1080, 480, 270), base);
  EXPECT_NE(preview_config_only_hash(25, c, 2, 1920, 1080, 480, 270), base);
  EXPECT_NE(preview_config_only_hash(25, c, std::nullopt, 1920, 1080, 480, 270), base);
  EXPECT_EQ(preview_config_only_hash(25, c, 1, 1920, 1080, 480, 270), base);
  c.config.camera_fov_deg = 40.0f;
  EXPECT_NE(preview_config_only_hash(25, c, 1, 1920, 1080, 480, 270), base);
}

TEST(FrameHashTest, EditingALayerChangesTheFrameHashButNotTheScopeOrConfiguration) {
  auto app = api::session::Application::create();
  ASSERT_TRUE(app.execute(std::make_unique<command::CreateLayerCommand>("Box")));
  const auto& c = app.composition();
  const core::EntityId layer = c.scene_graph.layer_order.front();
  const auto scope = preview_cache_scope_hash(std::nullopt, c.id);
  const auto config = preview_config_only_hash(100, c, c.id, 1920, 1080, 1920, 1080);
  const auto frame = combine_frame_hash(config, app.session.project.compute_frame_version_hash(c.id, 0.0));

  ASSERT_TRUE(app.add_keyframe(layer, "opacity", 0.0, 0.25f));
  EXPECT_EQ(preview_cache_scope_hash(std::nullopt, c.id), scope);
  EXPECT_EQ(preview_config_only_hash(100, c, c.id, 1920, 1080, 1920, 1080), config);
  EXPECT_NE(combine_frame_hash(config, app.session.project.compute_frame_version_hash(c.id, 0.0)), frame);
  // Saving under a path or switching the editor composition is another
  // scope.
  EXPECT_NE(preview_cache_scope_hash("/p/a.quorble", c.id), scope);
  EXPECT_NE(preview_cache_scope_hash(std::nullopt, c.id + 1), scope);
}

TEST(ValidatedFramesTest, AMapOfAnOlderVersionYieldsNothingAndIsReplacedOnRecord) {
  std::optional<ValidatedFrameHashes> validated;
  record_validated_frame(validated, 3, 10, 0xAB);
  EXPECT_EQ(validated_frame_hash(validated, 3, 10), 0xABu);
  EXPECT_EQ(validated_frame_hash(validated, 3, 11), std::nullopt);
  EXPECT_EQ(validated_frame_hash(validated, 4, 10), std::nullopt);
  record_validated_frame(validated, 4, 11, 0xCD);
  EXPECT_EQ(validated->frames.size(), 1u);
  EXPECT_EQ(validated_frame_hash(validated, 4, 11), 0xCDu);
}

}  // namespace
}  // namespace quorble::app
