// Image and video layers in whole frames: decoders per source and timing,
// the frame of the layer's media time (also inside a nested composition),
// the last frame standing in while decoding lags, and sources that fail.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/components/content/content.h"
#include "core/components/content/image.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/shape.h"
#include "core/components/content/video.h"
#include "core/components/effect/impls/time_text_control.h"
#include "core/media/child_process.h"
#include "core/project/asset_registry.h"
#include "render/frame_renderer.h"
#include "render/media_textures.h"
#include "render/prepare/render_cache.h"
#include "render_fixture.h"

namespace quorble::render::testing {
namespace {

namespace fs = std::filesystem;

// A 64 x 48 clip at 10 fps: one second of red, then one of blue.
class Clip {
 public:
  static const Clip& get() {
    static const Clip clip;
    return clip;
  }
  fs::path dir;
  fs::path video;
  fs::path image;
  bool ok = false;

 private:
  Clip() {
    dir = fs::path(::testing::TempDir()) / ("quorble_media_texture_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    video = dir / "red_blue.mp4";
    image = dir / "green.png";
    ok = ffmpeg({"-filter_complex",
                 "color=c=red:s=64x48:r=10:d=1[a];color=c=blue:s=64x48:r=10:d=1[b];"
                 "[a][b]concat=n=2:v=1",
                 "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "5", video.string()}) &&
         ffmpeg({"-f", "lavfi", "-i", "color=c=lime:s=16x8", "-frames:v", "1", image.string()});
  }
  ~Clip() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  static bool ffmpeg(std::vector<std::string> args) {
    args.insert(args.begin(), {"-nostdin", "-y", "-loglevel", "error"});
    const auto out = core::run_process("ffmpeg", args,
                                       core::RunOptions::within(std::chrono::seconds(60)));
    if (!out || !out->exit.success()) {
      ADD_FAILURE() << "ffmpeg failed: " << (out ? out->stderr_bytes : out.error().message);
      return false;
    }
    return true;
  }
};

core::Content video(std::uint64_t asset, float speed = 1.0f, float offset = 0.0f) {
  core::VideoContent c;
  c.asset_id.set_base(std::to_string(asset));
  c.playback_speed.set_base(speed);
  c.start_offset.set_base(offset);
  c.loop_enabled.set_base(false);
  return core::Content(c);
}

class MediaTextureTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    ASSERT_TRUE(Clip::get().ok);
  }

  std::map<std::uint32_t, core::Composition> project;
  std::shared_ptr<core::ProjectAssetManager> assets = std::make_shared<core::ProjectAssetManager>();

  std::uint64_t add_video(std::uint64_t id, const fs::path& path) {
    core::ProjectAsset a;
    a.id = id;
    a.asset_type = core::AssetType::Video;
    a.file_path = path.string();
    a.metadata = core::VideoMetadata{64, 48, 2.0, 10.0, "h264", 20, false};
    assets->insert(std::move(a));
    return id;
  }

  std::uint64_t add_image(std::uint64_t id, std::uint64_t version, const fs::path& path) {
    core::ProjectAsset a;
    a.id = id;
    a.version = version;
    a.asset_type = core::AssetType::Image;
    a.file_path = path.string();
    a.metadata = core::ImageMetadata{16, 8};
    assets->insert(std::move(a));
    return id;
  }

  core::Composition& composition_of(std::uint32_t id, std::uint32_t w, std::uint32_t h) {
    core::Composition& c = project[id];
    c.id = id;
    c.config.width = w;
    c.config.height = h;
    c.config.frame_rate = 10;
    c.config.duration = 4.0;
    c.config.msaa_enabled = false;
    c.config.motion_blur_enabled = false;
    c.asset_manager = assets;
    return c;
  }

  core::EntityId layer(core::Composition& c, const std::string& name, core::Content content,
                       float x = 0, double start = 0.0) {
    const auto id = c.create_entity(name);
    c.set_content(id, std::move(content));
    core::Transform t;
    t.position_x = x;
    c.set_transform(id, t);
    if (start != 0.0) {
      core::LayerMetadata meta = *c.get_layer(id);
      meta.start_time = start;
      EXPECT_TRUE(c.set_layer(id, meta));
    }
    return id;
  }

  CompositionLookup lookup() {
    return [this](std::uint32_t id) -> core::Composition* {
      const auto it = project.find(id);
      return it == project.end() ? nullptr : &it->second;
    };
  }

  RenderedFrame render(FrameRenderer& frames, std::uint32_t id, double time) {
    core::Composition& c = project.at(id);
    c.current_time = time;
    FrameRequest r;
    r.composition_id = id;
    r.logical_width = r.render_width = c.config.width;
    r.logical_height = r.render_height = c.config.height;
    r.time = time;
    auto snapshot = EvaluationSnapshotBuilder::build(lookup(), r);
    EXPECT_TRUE(snapshot) << snapshot.error().to_string();
    if (!snapshot) return {};
    auto prepared = frames.prepare(lookup(), r, *snapshot);
    EXPECT_TRUE(prepared) << prepared.error().to_string();
    if (!prepared) return {};
    auto e = encoder();
    auto outcome = frames.execute(lookup(), r, *snapshot, *prepared, e);
    submit(e);
    EXPECT_TRUE(outcome && std::holds_alternative<RenderedFrame>(*outcome));
    if (!outcome || !std::holds_alternative<RenderedFrame>(*outcome)) return {};
    return std::get<RenderedFrame>(*outcome);
  }

  // Renders the same frame until every input is resolved (the decoders
  // run on their own threads); the last frame's issues otherwise.
  std::vector<std::string> render_settled(FrameRenderer& frames, std::uint32_t id, double time) {
    std::vector<std::string> issues;
    for (int attempt = 0; attempt < 300; ++attempt) {
      issues.clear();
      for (const auto& issue : render(frames, id, time).diagnostics.issues)
        issues.push_back(issue.message);
      if (issues.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return issues;
  }

  static std::string joined(const std::vector<std::string>& v) {
    std::string all;
    for (const auto& s : v) all += s + "\n";
    return all;
  }
};

const Rgba8 kRed{255, 0, 0, 255};
const Rgba8 kBlue{0, 0, 255, 255};
const Rgba8 kBlack{0, 0, 0, 255};

TEST_F(MediaTextureTest, AVideoLayerShowsTheFrameOfItsMediaTime) {
  struct Case {
    double time;
    float speed;
    float offset;
    double start;
    Rgba8 expected;
  };
  // Red for the clip's first second, blue for its second.
  const Case cases[] = {
      {0.5, 1.0f, 0.0f, 0.0, kRed},   {1.5, 1.0f, 0.0f, 0.0, kBlue},
      {0.2, 1.0f, 1.0f, 0.0, kBlue},  {0.6, 2.0f, 0.0f, 0.0, kBlue},
      {1.4, 1.0f, 0.0f, 1.0, kRed},   {2.5, 1.0f, 0.0f, 1.0, kBlue},
  };
  add_video(3, Clip::get().video);
  for (const Case& k : cases) {
    project.clear();
    auto& c = composition_of(1, 64, 48);
    layer(c, "Clip", video(3, k.speed, k.offset), 0, k.start);
    FrameRenderer frames(*renderer);
    const auto issues = render_settled(frames, 1, k.time);
    EXPECT_TRUE(issues.empty()) << "t=" << k.time << "\n" << joined(issues);
    const auto image = read_composition();
    EXPECT_TRUE(near(pixel_at(image, 32, 24), k.expected, 12))
        << "t=" << k.time << " speed=" << k.speed << " offset=" << k.offset
        << " start=" << k.start;
  }
}

TEST_F(MediaTextureTest, AVideoInsideANestedCompositionShowsTheNestedTime) {
  add_video(3, Clip::get().video);
  auto& child = composition_of(2, 64, 48);
  layer(child, "Clip", video(3));
  auto& parent = composition_of(1, 128, 48);
  // The nested composition starts one second into the parent.
  layer(parent, "Nested", precomp(2, 64, 48), -32, 1.0);
  FrameRenderer frames(*renderer);
  for (const auto& [time, expected] : {std::pair{2.5, kBlue}, std::pair{1.5, kRed}, std::pair{2.5, kBlue}}) {
    const auto issues = render_settled(frames, 1, time);
    EXPECT_TRUE(issues.empty()) << joined(issues);

    const auto image = read_composition();
    EXPECT_TRUE(near(pixel_at(image, 32, 24), expected, 12)) << "t=" << time;
    EXPECT_TRUE(near(pixel_at(image, 96, 24), kBlack, 2)) << "t=" << time;
  }
}

// Media of a layer that appears within the look-ahead starts loading at
// the layer's start; a layer further away, or hidden, loads nothing yet.
TEST_F(MediaTextureTest, LayersAboutToAppearStartDecodingEarly) {
  add_video(3, Clip::get().video);
  auto& c = composition_of(1, 64, 48);
  const auto soon = layer(c, "Soon", video(3), 0, 0.7);
  const auto later = layer(c, "Later", video(3), 0, 0.8);
  const auto hidden = layer(c, "Hidden", video(3), 0, 0.6);
  core::LayerMetadata meta = *c.get_layer(hidden);
  meta.visible = false;
  ASSERT_TRUE(c.set_layer(hidden, meta));
  const MediaTextures::Cycle cycle(renderer->media);
  load_composition_media(renderer->media, lookup(), c, 0.5);
  EXPECT_NE(renderer->media.decoder_of(1, soon), nullptr);
  EXPECT_EQ(renderer->media.decoder_of(1, later), nullptr);
  EXPECT_EQ(renderer->media.decoder_of(1, hidden), nullptr);
}

TEST_F(MediaTextureTest, LayersShareADecoderPerSourceAndTiming) {
  add_video(3, Clip::get().video);
  auto& c = composition_of(1, 64, 48);
  const auto a = layer(c, "A", video(3));
  const auto b = layer(c, "B", video(3));
  FrameRenderer frames(*renderer);
  render(frames, 1, 0.5);
  EXPECT_EQ(frames.media().decoder_count(), 1u);
  EXPECT_EQ(frames.media().decoder_of(1, a), frames.media().decoder_of(1, b));

  c.set_content(b, video(3, 2.0f));
  render(frames, 1, 0.5);
  EXPECT_EQ(frames.media().decoder_count(), 2u);
  EXPECT_NE(frames.media().decoder_of(1, a), frames.media().decoder_of(1, b));

  // Once no layer shows the clip any more, its decoders stop.
  core::LayerMetadata meta = *c.get_layer(a);
  meta.visible = false;
  ASSERT_TRUE(c.set_layer(a, meta));
  meta = *c.get_layer(b);
  meta.visible = false;
  ASSERT_TRUE(c.set_layer(b, meta));
  render(frames, 1, 0.5);
  EXPECT_EQ(frames.media().decoder_count(), 0u);
}

TEST_F(MediaTextureTest, ANestedCompositionKeepsTheParentsDecodersRunning) {
  add_video(3, Clip::get().video);
  auto& child = composition_of(2, 32, 32);
  layer(child, "Inner", solid_rect(10, 10, {0, 1, 0, 1}));
  auto& parent = composition_of(1, 96, 48);
  const auto clip = layer(parent, "Clip", video(3), -16);
  layer(parent, "Nested", precomp(2, 32, 32), 32);
  FrameRenderer frames(*renderer);

  // The nested composition is drawn (and prepared) beside the video while
  // the video frame is pending.
  render(frames, 1, 0.5);
  const auto* decoder = frames.media().decoder_of(1, clip);
  ASSERT_NE(decoder, nullptr);
  for (int i = 0; i < 3; ++i) {
    render(frames, 1, 0.5);
    EXPECT_EQ(frames.media().decoder_of(1, clip), decoder);
  }
  // The decoder's frame arrives and the frame is complete, so what is drawn
  // from it may be cached.
  const auto issues = render_settled(frames, 1, 0.5);
  EXPECT_TRUE(issues.empty()) << joined(issues);
  EXPECT_TRUE(near(pixel_at(read_composition(), 32, 24), kRed, 12));
}

TEST_F(MediaTextureTest, WhileTheDecoderLagsTheLastFrameStandsInAndIsReported) {
  add_video(3, Clip::get().video);
  auto& c = composition_of(1, 64, 48);
  layer(c, "Clip", video(3));
  FrameRenderer frames(*renderer);
  ASSERT_TRUE(render_settled(frames, 1, 0.5).empty());
  // A jump to the blue second: the first frame after it cannot have the new
  // sample decoded yet, so the red frame is shown and named as a stand-in.
  const auto frame = render(frames, 1, 1.9);
  bool exact = frame.diagnostics.issues.empty();
  if (!exact) {
    ASSERT_EQ(frame.diagnostics.issues.size(), 1u);
    EXPECT_EQ(frame.diagnostics.issues[0].message,
              "video frame not decoded yet: video:v2:3:1:0:19:1900000");
    EXPECT_TRUE(near(pixel_at(read_composition(), 32, 24), kRed, 12));
  }
  const auto issues = render_settled(frames, 1, 1.9);
  EXPECT_TRUE(issues.empty()) << joined(issues);
  EXPECT_TRUE(near(pixel_at(read_composition(), 32, 24), kBlue, 12));
}

TEST_F(MediaTextureTest, ASourceThatCannotBeDecodedIsReportedAndRememberedUntilACacheClear) {
  const fs::path broken = Clip::get().dir / "broken.mp4";
  std::ofstream(broken) << "not a video";
  add_video(4, broken);
  auto& c = composition_of(1, 64, 48);
  layer(c, "Broken", video(4));
  FrameRenderer frames(*renderer);
  const auto messages = [&] {
    std::vector<std::string> out;
    for (const auto& issue : render(frames, 1, 0.5).diagnostics.issues)
      out.push_back(issue.message);
    return out;
  };
  const std::string first =
      "media.decode_failed: asset_id=4, asset_version=1, backend=initialization, "
      "retryable=false, cached=true";
  const std::string later =
      "media.decode_failed: asset_id=4, asset_version=1, backend=initialization, cached=true";
  EXPECT_EQ(messages(), std::vector{first});
  EXPECT_EQ(messages(), std::vector{later});
  EXPECT_EQ(frames.media().decoder_count(), 0u);
  // Clearing the runtime caches tries the source again.
  renderer->clear_runtime_caches_preserve_preview_disk();
  EXPECT_EQ(messages(), std::vector{first});
}

TEST_F(MediaTextureTest, MissingSourcesLoadNothingAndReportNothingFromTheLoaders) {
  add_video(5, Clip::get().dir / "gone.mp4");
  auto& c = composition_of(1, 64, 48);
  layer(c, "Gone", video(5));
  FrameRenderer frames(*renderer);
  const auto frame = render(frames, 1, 0.5);
  EXPECT_EQ(frames.media().decoder_count(), 0u);
  for (const auto& issue : frame.diagnostics.issues)
    EXPECT_EQ(issue.message.find("media.decode_failed"), std::string::npos) << issue.message;
}

TEST_F(MediaTextureTest, AFrozenVideoShowsTheFrameOfItsFreezeTime) {
  struct Case {
    double time;
    float freeze_at;
    Rgba8 expected;
  };
  add_video(3, Clip::get().video);
  for (const Case& k : {Case{0.5, 1.5f, kBlue}, Case{1.5, 0.3f, kRed}}) {
    project.clear();
    auto& c = composition_of(1, 64, 48);
    const auto id = layer(c, "Clip", video(3));
    core::FreezeFrameEffect freeze;
    freeze.freeze_time = core::Property<float>(k.freeze_at);
    c.add_effect(id, core::Effect(freeze));
    FrameRenderer frames(*renderer);
    const auto issues = render_settled(frames, 1, k.time);
    EXPECT_TRUE(issues.empty()) << "t=" << k.time << "\n" << joined(issues);
    EXPECT_TRUE(near(pixel_at(read_composition(), 32, 24), k.expected, 12))
        << "t=" << k.time << " frozen at " << k.freeze_at;
  }
}

TEST_F(MediaTextureTest, AnImagePreparedOnDemandIsLoadedOrReported) {
  const fs::path missing = Clip::get().dir / "missing.png";
  struct Case {
    fs::path path;
    bool loads;
  };
  for (const Case& k : {Case{Clip::get().image, true}, Case{missing, false}}) {
    project.clear();
    renderer->clear_runtime_caches_preserve_preview_disk();
    add_image(7, 3, k.path);
    auto& c = composition_of(1, 64, 48);
    core::ImageContent image;
    image.asset_id.set_base("7");
    const auto id = layer(c, "Still", core::Content(image));
    FrameRenderer frames(*renderer);
    ASSERT_TRUE(renderer->begin_frame(1, 64, 48, 0.5));
    // No frame prepared this layer: an effect asks for it at another time.
    renderer->generate_render_data_on_demand(c, id, 42, 0.5);
    const auto cached = frames.render_cache().get_image("image:v2:7:3:0");
    EXPECT_EQ(bool(cached), k.loads) << k.path;
    EXPECT_EQ(renderer->visual_input_unresolved, !k.loads) << k.path;
    if (cached) {
      EXPECT_EQ(cached->width, 16u);
    }
  }
}

TEST_F(MediaTextureTest, ImagesAreKeyedByAssetVersionAndSource) {
  add_image(7, 2, Clip::get().image);
  auto& c = composition_of(1, 64, 48);
  core::ImageContent image;
  image.asset_id.set_base("7");
  layer(c, "Still", core::Content(image));
  FrameRenderer frames(*renderer);
  const auto frame = render(frames, 1, 0.5);
  EXPECT_TRUE(frame.diagnostics.issues.empty());
  const auto cached = frames.render_cache().get_image("image:v2:7:2:0");
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->width, 16u);
  EXPECT_TRUE(near(pixel_at(read_composition(), 32, 24), {0, 255, 0, 255}, 12));
}

TEST_F(MediaTextureTest, AnImageThatCannotBeDecodedIsReported) {
  const fs::path broken = Clip::get().dir / "broken.png";
  std::ofstream(broken) << "not an image";
  add_image(8, 1, broken);
  auto& c = composition_of(1, 64, 48);
  core::ImageContent image;
  image.asset_id.set_base("8");
  layer(c, "Broken", core::Content(image));
  FrameRenderer frames(*renderer);
  for (int i = 0; i < 2; ++i) {
    const auto frame = render(frames, 1, 0.5);
    ASSERT_EQ(frame.diagnostics.issues.size(), 1u);
    EXPECT_EQ(frame.diagnostics.issues[0].message,
              "media.decode_failed: asset_id=8, asset_version=1, backend=image");
  }
}

TEST_F(MediaTextureTest, KeysThatAreNotVideoKeysLoadNothing) {
  FrameRenderer frames(*renderer);
  for (const char* key : {"video:v2:1:1:0:5", "image:v2:1:1:0", "video:v2:1:1:0:5:x", ""})
    EXPECT_FALSE(frames.media().ensure_video_frame(1, core::EntityId(1, 0), key)) << key;
}

}  // namespace
}  // namespace quorble::render::testing
