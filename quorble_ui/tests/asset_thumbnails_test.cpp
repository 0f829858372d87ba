#include "ui/panels/project/asset_thumbnails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>

#include "editor_state/project_panel.h"
#include "export/coordinator/coordinator.h"
#include "ui/renderer/user_textures.h"

namespace quorble::ui::panels::project {
namespace {

// Records what the panel asks of the renderer's texture registry.
class RecordingTextures final : public renderer::UserTextures {
 public:
  std::optional<renderer::TextureId> create(std::string_view name, std::uint32_t width, std::uint32_t height,
                                            std::span<const std::uint8_t> rgba) override {
    EXPECT_EQ(rgba.size(), std::size_t{width} * height * 4);
    const renderer::TextureId id = next++;
    live[id] = std::string(name);
    return id;
  }
  void release(renderer::TextureId id) override {
    EXPECT_EQ(live.erase(id), 1u);
    ++released;
  }
  std::map<renderer::TextureId, std::string> live;
  renderer::TextureId next = 10;
  int released = 0;
};

core::ProjectAsset thumbnail_asset(core::AssetType type, std::optional<std::string> path) {
  core::ProjectAsset asset;
  asset.id = 42;
  asset.asset_type = type;
  asset.file_path = std::move(path);
  switch (type) {
    case core::AssetType::Video: asset.metadata = core::VideoMetadata{}; break;
    case core::AssetType::Image: asset.metadata = core::ImageMetadata{}; break;
    case core::AssetType::Audio: asset.metadata = core::AudioMetadata{}; break;
    case core::AssetType::Composition: asset.metadata = core::CompositionMetadata{}; break;
  }
  return asset;
}

TEST(AssetThumbnails, VideoTimeIsAFifthAtMostThreeSeconds) {
  EXPECT_DOUBLE_EQ(video_thumbnail_time(10.0), 2.0);
  EXPECT_DOUBLE_EQ(video_thumbnail_time(60.0), 3.0);
  EXPECT_EQ(video_thumbnail_time(0.0), 0.0);
  EXPECT_EQ(video_thumbnail_time(-4.0), 0.0);
  EXPECT_EQ(video_thumbnail_time(std::numeric_limits<double>::quiet_NaN()), 0.0);
  EXPECT_EQ(video_thumbnail_time(std::numeric_limits<double>::infinity()), 0.0);
}

TEST(AssetThumbnails, AFailedDecodeIsNotRetriedUntilTheRevisionChanges) {
  RecordingTextures textures;
  editor_state::ProjectPanelState panel;
  auto asset = thumbnail_asset(core::AssetType::Image, "/nowhere.png");
  int decodes = 0;
  const ThumbnailDecoder failing = [&](const core::ProjectAsset&) -> std::optional<core::RgbaImage> {
    ++decodes;
    return std::nullopt;
  };
  for (int frame = 0; frame < 5; ++frame) EXPECT_FALSE(asset_thumbnail(textures, panel, asset, failing));
  EXPECT_EQ(decodes, 1);
  asset.version = 2;
  EXPECT_FALSE(asset_thumbnail(textures, panel, asset, failing));
  EXPECT_EQ(decodes, 2);
}

TEST(AssetThumbnails, ARevisionBumpRenamesTheTextureAndFreesTheOldOne) {
  RecordingTextures textures;
  editor_state::ProjectPanelState panel;
  auto asset = thumbnail_asset(core::AssetType::Video, "/clip.mov");
  const ThumbnailDecoder picture = [](const core::ProjectAsset&) -> std::optional<core::RgbaImage> {
    return core::RgbaImage{4, 2, std::vector<std::uint8_t>(32, 255)};
  };
  const auto first = asset_thumbnail(textures, panel, asset, picture);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 4u);
  EXPECT_EQ(textures.live.at(first->texture), "asset_thumb_42_v1");
  EXPECT_EQ(asset_thumbnail(textures, panel, asset, picture)->texture, first->texture);
  asset.version = 2;
  const auto second = asset_thumbnail(textures, panel, asset, picture);
  ASSERT_TRUE(second);
  EXPECT_NE(second->texture, first->texture);
  EXPECT_EQ(textures.released, 1);
  EXPECT_EQ(textures.live.size(), 1u);
  EXPECT_EQ(textures.live.at(second->texture), "asset_thumb_42_v2");
}

TEST(AssetThumbnails, AudioAndCompositionsNeverDecode) {
  RecordingTextures textures;
  editor_state::ProjectPanelState panel;
  int decodes = 0;
  const ThumbnailDecoder counting = [&](const core::ProjectAsset&) -> std::optional<core::RgbaImage> {
    ++decodes;
    return core::RgbaImage{1, 1, std::vector<std::uint8_t>(4, 0)};
  };
  EXPECT_FALSE(asset_thumbnail(textures, panel, thumbnail_asset(core::AssetType::Audio, "/a.wav"), counting));
  EXPECT_FALSE(asset_thumbnail(textures, panel, thumbnail_asset(core::AssetType::Composition, std::nullopt), counting));
  EXPECT_EQ(decodes, 0);
  EXPECT_FALSE(decode_asset_thumbnail(thumbnail_asset(core::AssetType::Image, std::nullopt)));
}

TEST(AssetThumbnails, AWideImageFitsIn256Pixels) {
  const auto dir = std::filesystem::temp_directory_path() / "quorble-thumb-wide";
  std::filesystem::create_directories(dir);
  const auto path = dir / "wide.png";
  const std::vector<std::uint8_t> pixels(std::size_t{4000} * 1000 * 4, 200);
  ASSERT_TRUE(export_::coordinator::write_png_frame(path, pixels.data(), 4000, 1000));
  const auto picture = decode_asset_thumbnail(thumbnail_asset(core::AssetType::Image, path.string()));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 256u);
  EXPECT_EQ(picture->height, 64u);
  EXPECT_EQ(picture->pixels.size(), std::size_t{256} * 64 * 4);
  std::filesystem::remove_all(dir);
}

TEST(AssetThumbnails, ACorruptImageDecodesToNothing) {
  const auto dir = std::filesystem::temp_directory_path() / "quorble-thumb-test";
  std::filesystem::create_directories(dir);
  const auto path = dir / "broken.png";
  std::ofstream(path, std::ios::binary) << "not a png at all";
  EXPECT_FALSE(decode_asset_thumbnail(thumbnail_asset(core::AssetType::Image, path.string())));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorble::ui::panels::project
