// A project made through the facade with a layer of every content kind, an
// image, a video whose width is odd, an audio file and names outside ASCII,
// saved as a plain document, as a folder package and as a single-file
// package, opened again and rendered: every form gives the frame the
// project gave before it was saved.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include <fmt/format.h>

#include "api/project/manifest.h"
#include "api/project/package_file.h"
#include "api/project/project_io.h"
#include "api/project/saving.h"
#include "api/session/application.h"
#include "command/actions/layer.h"
#include "command/actions/layer_value.h"
#include "core/components/content/audio.h"
#include "core/components/content/content.h"
#include "core/components/content/image.h"
#include "core/components/content/particle.h"
#include "core/components/content/path.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/shape.h"
#include "core/components/content/solid.h"
#include "core/components/content/text.h"
#include "core/components/content/video.h"
#include "core/media/child_process.h"
#include "core/project/asset_registry.h"
#include "export/headless.h"

namespace quorble::export_::testing {
namespace {

namespace fs = std::filesystem;
using api::session::Application;
namespace mutation = api::session::mutation;

constexpr std::uint32_t kWidth = 160;
constexpr std::uint32_t kHeight = 90;
constexpr double kTime = 0.5;
// The video is drawn at its own size, centred here (positions are offsets
// from the frame's centre, y pointing up).
constexpr float kVideoX = 40.0f;
constexpr float kVideoY = 64.5f;
const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool run_ffmpeg(std::vector<std::string> args) {
  args.insert(args.begin(), {"-nostdin", "-y", "-loglevel", "error"});
  const auto out = core::run_process("ffmpeg", args, core::RunOptions::within(std::chrono::seconds(120)));
  if (!out || !out->exit.success()) {
    ADD_FAILURE() << "ffmpeg failed: " << (out ? out->stderr_bytes : out.error().message);
    return false;
  }
  return true;
}

// Reading a package unpacks its assets into the per-user cache; the folders
// of a test's packages go with the test.
struct UnpackedCleanup {
  std::vector<fs::path> packages;
  ~UnpackedCleanup() {
    std::error_code ec;
    for (const fs::path& p : packages)
      fs::remove_all(api::project::project_package_cache_base() / api::project::project_package_key_text(p), ec);
  }
};

class ProjectRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("quorble_round_trip_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "media");
    image_ = dir_ / "media/Bild ä.png";
    video_ = dir_ / "media/Clip ü.mp4";
    audio_ = dir_ / "media/Ton.wav";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The media; the video in 4:2:0, the most common layout.
  void make_media(std::uint32_t video_width, std::uint32_t video_height, const char* codec) {
    ASSERT_TRUE(fs::is_regular_file(kFont)) << "the setup script installs fonts-dejavu-core";
    video_width_ = video_width;
    ASSERT_TRUE(run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=36x24", "-frames:v", "1", image_.string()}));
    ASSERT_TRUE(run_ffmpeg({"-f", "lavfi", "-i",
                            fmt::format("testsrc=size={}x{}:rate=25:duration=2", video_width, video_height), "-c:v",
                            codec, "-pix_fmt", "yuv420p", video_.string()}));
    ASSERT_TRUE(run_ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", audio_.string()}));
  }

  std::uint64_t import(Application& app, const fs::path& path) {
    auto imported = app.execute_project_mutation(mutation::ImportAsset{path, std::nullopt, std::nullopt});
    EXPECT_TRUE(imported) << (imported ? "" : imported.error().display_text());
    if (!imported) return 0;
    const auto& summary = std::get<api::session::outcome::Applied>(*imported).summary;
    return summary.selected_item ? summary.selected_item->id : 0;
  }

  static core::EntityId add_layer(Application& app, const std::string& name, core::Content content, float x,
                                  float y, float scale = 1.0f, float opacity = 1.0f) {
    auto create = std::make_unique<command::CreateLayerCommand>(name);
    create->content = std::move(content);
    command::CreateLayerCommand* raw = create.get();
    EXPECT_TRUE(app.execute(std::move(create)));
    const core::EntityId id = raw->entity_id.value_or(core::EntityId::null());
    core::Transform t = app.composition().get_transform(id).value_or(core::Transform{});
    t.position_x = x;
    t.position_y = y;
    t.scale_x = t.scale_y = scale;
    t.opacity = opacity;
    EXPECT_TRUE(app.execute(std::make_unique<command::SetTransformCommand>(id, t)));
    return id;
  }

  static core::ColorValue colour(float r, float g, float b) { return core::ColorValue::make_solid({r, g, b, 1.0f}); }

  template <class C>
  static core::Content media(std::uint64_t asset) {
    C c;
    c.asset_id = core::Property<std::string>(std::to_string(asset));
    return core::Content(c);
  }

  // The project: a composition named outside ASCII holding one layer of
  // every kind, one of them nesting a second composition. A half-opaque
  // solid covers the frame, so a pixel is fully opaque only where
  // something else is drawn.
  void build(Application& app) {
    core::CompositionConfig config;
    config.width = kWidth;
    config.height = kHeight;
    config.frame_rate = 30;
    config.duration = 2.0;
    config.motion_blur_enabled = false;
    auto nested = app.execute_project_mutation(mutation::CreateComposition{"Innen – ü", config, std::nullopt});
    ASSERT_TRUE(nested);
    nested_ = *std::get<api::session::outcome::Applied>(*nested).summary.created_composition;
    ASSERT_EQ(app.session.active_composition, nested_);
    core::SolidContent fill;
    fill.fill_color = core::Property<core::ColorValue>(colour(0.2f, 0.8f, 0.3f));
    add_layer(app, "Füllung", core::Content(fill), 0, 0);
    auto main = app.execute_project_mutation(mutation::CreateComposition{"Hauptszene 夜", config, std::nullopt});
    ASSERT_TRUE(main);
    main_ = *std::get<api::session::outcome::Applied>(*main).summary.created_composition;
    ASSERT_EQ(app.session.active_composition, main_);

    image_id_ = import(app, image_);
    video_id_ = import(app, video_);
    audio_id_ = import(app, audio_);
    ASSERT_NE(image_id_, 0u);
    ASSERT_NE(video_id_, 0u);
    ASSERT_NE(audio_id_, 0u);

    // Bottom to top; each drawn where no other is, but for the solid.
    core::SolidContent ground;
    ground.fill_color = core::Property<core::ColorValue>(colour(0.1f, 0.1f, 0.3f));
    add_layer(app, "Grund", core::Content(ground), 0, 0, 1.0f, 0.5f);
    core::ShapeContent shape;
    shape.width = core::Property<float>(30.0f);
    shape.height = core::Property<float>(20.0f);
    shape.separate_size = core::Property<bool>(true);
    shape.fill_color = core::Property<core::ColorValue>(colour(0.9f, 0.5f, 0.1f));
    add_layer(app, "Form", core::Content(shape), 50, -25);
    core::PathContent path;
    path.paths = core::Property<core::PathStack>(core::PathStack::from_path(core::Path::rectangle(20, 14)));
    path.fill_color = core::Property<core::ColorValue>(colour(0.9f, 0.1f, 0.6f));
    add_layer(app, "Pfad", core::Content(path), -55, 25);
    core::ParticleContent particles;
    particles.velocity = core::Property<float>(10.0f);
    particles.velocity_random = core::Property<float>(0.0f);
    particles.gravity = core::Property<float>(0.0f);
    particles.birth_rate = core::Property<float>(20.0f);
    particles.size_start = core::Property<float>(6.0f);
    particles.size_end = core::Property<float>(6.0f);
    particles.seed = core::Property<std::uint32_t>(7u);
    particles.color_start = core::Property<core::ColorValue>(colour(1.0f, 0.9f, 0.2f));
    particles.color_end = particles.color_start;
    add_layer(app, "Partikel", core::Content(particles), 10, 30);
    core::PrecompositionContent precomposition;
    precomposition.composition_id = core::Property<std::uint32_t>(nested_);
    precomposition.width = core::Property<float>(float(kWidth));
    precomposition.height = core::Property<float>(float(kHeight));
    add_layer(app, "Verschachtelt", core::Content(precomposition), 50, 22, 0.4f);
    add_layer(app, "Bild", media<core::ImageContent>(image_id_), 10, -20);
    add_layer(app, "Film", media<core::VideoContent>(video_id_), kVideoX - kWidth / 2.0f, kHeight / 2.0f - kVideoY);
    add_layer(app, "Ton", media<core::AudioContent>(audio_id_), 0, 0);
    core::TextContent text;
    text.text = core::Property<std::string>(std::string("Grüße"));
    text.font_path = core::Property<std::string>(kFont);
    text.font_size = core::Property<float>(12.0f);
    text.fill_color = core::Property<core::ColorValue>(colour(1, 1, 1));
    add_layer(app, "Titel ✓", core::Content(text), -30, 35);
    add_layer(app, "Anpassung", core::Content::create_default(core::ContentKind::Adjustment), 0, 0);
    add_layer(app, "Null", core::Content::create_default(core::ContentKind::Null), 0, 0);

    std::set<core::ContentKind> kinds;
    for (const core::EntityId layer : app.composition().scene_graph.layer_order) {
      if (const core::Content* content = app.composition().entity_manager.get_content(layer))
        kinds.insert(content->kind());
    }
    ASSERT_EQ(kinds.size(), core::kContentKindCount);
  }

  // Whether the video's column `x` (0 = its left column) is drawn, away
  // from its top and bottom rows.
  bool video_column_drawn(const render::RgbaImage& frame, std::uint32_t x) const {
    const auto left = static_cast<std::uint32_t>(kVideoX - video_width_ / 2.0f + 0.5f);
    for (std::uint32_t y = std::uint32_t(kVideoY) - 12; y <= std::uint32_t(kVideoY) + 12; ++y) {
      if (frame.pixel(left + x, y)[3] != 255) return false;
    }
    return true;
  }

  // The frame at kTime once the video's frame has arrived: video frames
  // are decoded on their own thread, so the frame is rendered until two
  // renders in a row agree and show the video.
  render::RgbaImage settled_frame(core::Project& project) {
    auto context = initialize_headless_renderer(project, main_, kWidth, kHeight, {.validation = true});
    EXPECT_TRUE(context) << (context ? "" : context.error().text());
    if (!context) return {};
    std::optional<render::RgbaImage> previous;
    for (int attempt = 0; attempt < 500; ++attempt) {
      auto image = render_headless_frame(project, main_, *context, 1, false, kTransparent, true, kTime, 1.0 / 30);
      EXPECT_TRUE(image) << (image ? "" : image.error().text());
      if (!image) return {};
      if (previous && previous->pixels == image->pixels && video_column_drawn(*image, video_width_ / 2)) {
        (void)context->gpu->device.poll(render::gpu::PollMode::Wait);
        std::string messages;
        for (const auto& m : context->gpu->instance.take_validation_messages()) messages += m + "\n";
        EXPECT_TRUE(messages.empty()) << messages;
        return std::move(*image);
      }
      previous = std::move(*image);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the video frame never arrived";
    return {};
  }

  // The stored project opened into a fresh facade, as the editor opens it.
  std::optional<Application> reopen(const fs::path& path) {
    auto loaded = api::project::read_project(path);
    if (!loaded) {
      ADD_FAILURE() << path << ": " << loaded.error().to_string();
      return std::nullopt;
    }
    auto session = api::session::DocumentSession::new_clean(std::move(*loaded), main_);
    if (!session) {
      ADD_FAILURE() << path << ": " << session.error().text();
      return std::nullopt;
    }
    Application app = Application::create();
    app.session = std::move(*session);
    return app;
  }

  void expect_same_frame(const render::RgbaImage& expected, const render::RgbaImage& actual, const char* form) {
    ASSERT_EQ(actual.width, expected.width) << form;
    ASSERT_EQ(actual.height, expected.height) << form;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < expected.pixels.size(); ++i) differing += expected.pixels[i] != actual.pixels[i];
    EXPECT_EQ(differing, 0u) << form;
  }

  // Every form, each opened again and rendered.
  void round_trip(Application& app) {
    const fs::path plain = dir_ / "Film ü.json";
    const fs::path folder = dir_ / "Mappe ü";
    const fs::path package = dir_ / "Paket ü.quorble";
    const fs::path again = dir_ / "Wieder ü.quorble";
    UnpackedCleanup cleanup{{package, again}};

    auto plain_revision = api::project::save_project_with_revision(app.session.project, plain);
    ASSERT_TRUE(plain_revision) << plain_revision.error().display_text();
    const render::RgbaImage original = settled_frame(app.session.project);
    ASSERT_EQ(original.width, kWidth);
    // The whole picture of the video shows, its last column included.
    EXPECT_TRUE(video_column_drawn(original, 1));
    EXPECT_TRUE(video_column_drawn(original, video_width_ - 2));
    // Over the half-opaque solid, the other drawn layers show opaque.
    for (const auto& [what, x, y] : {std::tuple{"path", 25u, 20u}, std::tuple{"nested composition", 130u, 23u},
                                     std::tuple{"image", 90u, 64u}, std::tuple{"shape", 130u, 68u}}) {
      EXPECT_EQ(original.pixel(x, y)[3], 255) << what;
    }
    EXPECT_LT(original.pixel(2, 2)[3], 255);
    {
      auto opened = reopen(plain);
      ASSERT_TRUE(opened);
      expect_same_frame(original, settled_frame(opened->session.project), "plain document");
    }

    // A folder package holding copies of the media, listed in its manifest.
    fs::create_directories(folder);
    auto folder_revision = api::project::save_project_with_revision(app.session.project, folder);
    ASSERT_TRUE(folder_revision) << folder_revision.error().display_text();
    EXPECT_EQ(*folder_revision, *plain_revision);
    api::project::ProjectPackageManifest manifest;
    for (const auto& [id, file] : {std::pair{image_id_, image_}, std::pair{video_id_, video_}, std::pair{audio_id_, audio_}}) {
      const fs::path relative = fs::path("assets") / std::to_string(id) / file.filename();
      fs::create_directories((folder / relative).parent_path());
      fs::copy_file(file, folder / relative);
      manifest.embedded_assets.push_back({id, relative});
    }
    std::ofstream(folder / "manifest.json", std::ios::binary) << *api::project::write_package_manifest(manifest);
    {
      auto opened = reopen(folder);
      ASSERT_TRUE(opened);
      EXPECT_EQ(fs::path(*opened->session.project.assets->get_asset(video_id_)->file_path).parent_path().parent_path(),
                folder / "assets");
      expect_same_frame(original, settled_frame(opened->session.project), "folder package");
      // Saved in place: the manifest is pruned, and nothing it lists goes.
      auto in_place = api::project::save_project_with_revision(opened->session.project, folder);
      ASSERT_TRUE(in_place) << in_place.error().display_text();
      EXPECT_EQ(*in_place, *plain_revision);
    }
    {
      auto opened = reopen(folder);
      ASSERT_TRUE(opened);
      expect_same_frame(original, settled_frame(opened->session.project), "folder package saved in place");
    }

    // A single-file package embedding the media, as the editor writes one,
    // and the package saved from it, which embeds them again by itself.
    auto published =
        api::project::save_project_package_with_revision(app.session.project, package, {image_id_, video_id_, audio_id_});
    ASSERT_TRUE(published) << published.error().text();
    EXPECT_EQ(published->revision, *plain_revision);
    {
      auto opened = reopen(package);
      ASSERT_TRUE(opened);
      expect_same_frame(original, settled_frame(opened->session.project), "single-file package");
      auto saved_again = api::project::save_project_with_revision(opened->session.project, again);
      ASSERT_TRUE(saved_again) << saved_again.error().display_text();
      EXPECT_EQ(*saved_again, *plain_revision);
    }
    // The second package needs neither the media files nor the first
    // package's unpacked copies.
    fs::remove_all(dir_ / "media");
    fs::remove_all(folder);
    fs::remove_all(api::project::project_package_cache_base() / api::project::project_package_key_text(package));
    {
      auto opened = reopen(again);
      ASSERT_TRUE(opened);
      expect_same_frame(original, settled_frame(opened->session.project), "single-file package saved again");
    }
  }

  fs::path dir_;
  fs::path image_;
  fs::path video_;
  fs::path audio_;
  std::uint32_t video_width_ = 0;
  std::uint32_t main_ = 0;
  std::uint32_t nested_ = 0;
  std::uint64_t image_id_ = 0;
  std::uint64_t video_id_ = 0;
  std::uint64_t audio_id_ = 0;
};

// The video is 53 × 31: an odd width, which MPEG-4 Part 2 holds in 4:2:0.
TEST_F(ProjectRoundTripTest, EveryFormReopensAndRendersTheSameFrame) {
  make_media(53, 31, "mpeg4");
  Application app = Application::create();
  build(app);
  if (HasFatalFailure()) return;
  round_trip(app);
}

// A media file dated beyond 2^64 nanoseconds after 1970 is imported, saved
// and opened again like any other. Such a date needs a file system with
// 64-bit times: ext4 stops at 2446, tmpfs does not.
TEST_F(ProjectRoundTripTest, AFarFutureFileTimeSurvivesEveryForm) {
  make_media(53, 31, "mpeg4");
  std::string shared = "/dev/shm/quorble-round-trip-XXXXXX";
  if (::mkdtemp(shared.data()) == nullptr) GTEST_SKIP() << "no tmpfs to hold a far-future date";
  struct Remove {
    fs::path folder;
    ~Remove() {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } remove{shared};
  const fs::path dated = fs::path(shared) / video_.filename();
  fs::copy_file(video_, dated);
  video_ = dated;
  const struct timespec far_future[2] = {{20'000'000'000, 0}, {20'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, video_.c_str(), far_future, 0), 0) << std::strerror(errno);
  struct stat st{};
  ASSERT_EQ(::stat(video_.c_str(), &st), 0);
  if (st.st_mtim.tv_sec != far_future[1].tv_sec) GTEST_SKIP() << "this file system cannot store the date";
  Application app = Application::create();
  build(app);
  if (HasFatalFailure()) return;
  round_trip(app);
}

// H.264 rows of a width off the 16-pixel grid keep their last columns, in
// every form.
TEST_F(ProjectRoundTripTest, AVideoWidthOffTheSixteenPixelGridKeepsItsLastColumns) {
  make_media(54, 32, "libx264");
  Application app = Application::create();
  build(app);
  if (HasFatalFailure()) return;
  round_trip(app);
}

}  // namespace
}  // namespace quorble::export_::testing
