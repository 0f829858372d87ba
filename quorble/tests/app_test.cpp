// The whole editor in its window: start-up on the sample, frames through
// the real loop, synthetic input and worker events, and quitting.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <imgui.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "app_harness.h"
#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/composition/composition.h"
#include "api/storage/app_paths.h"
#include "core/project/asset_registry.h"
#include "export/coordinator/coordinator.h"
#include "render/cache/preview_cache/preview_cache.h"
#include "test_support.h"
#include "detached_work_wait.h"

namespace quorble::app::testing {
namespace {

using Rgba = std::array<int, 4>;

Rgba pixel(const render::RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
  return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
}

bool near(const Rgba& a, const Rgba& b, int tolerance) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  }
  return true;
}

// The sample's composition is 1280 x 720 with the origin at its centre, y
// up; this is the texel of a composition point at the given preview size.
std::pair<std::uint32_t, std::uint32_t> texel(const render::RgbaImage& image, float x, float y) {
  const float sx = static_cast<float>(image.width) / 1280.0f;
  const float sy = static_cast<float>(image.height) / 720.0f;
  return {static_cast<std::uint32_t>((640.0f + x) * sx), static_cast<std::uint32_t>((360.0f - y) * sy)};
}

Rgba at(const render::RgbaImage& image, float x, float y) {
  const auto [px, py] = texel(image, x, y);
  return pixel(image, px, py);
}

// Writes the frame for a person to look at when QUORBLE_APP_TEST_DUMP names
// a folder.
void dump(const render::RgbaImage& image, const std::string& name) {
  const char* folder = std::getenv("QUORBLE_APP_TEST_DUMP");
  if (!folder || image.pixels.empty()) return;
  (void)export_::coordinator::write_png_frame(std::filesystem::path(folder) / (name + ".png"), image.pixels.data(),
                                              image.width, image.height);
}

std::string log_text() {
  const auto path = logging::log_file_path();
  if (!path) return {};
  std::ifstream in(*path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Orange of the ball, teal of the star, the background.
const Rgba kOrange{255, 153, 38, 255};
const Rgba kTeal{64, 217, 191, 255};
const Rgba kBackground{23, 28, 51, 255};

#define SKIP_WITHOUT_DISPLAY()                                             \
  if (const char* why = app_harness_unavailable()) GTEST_SKIP() << why

TEST(AppTest, StartsOnTheSampleAndShowsItsShapesAndTextInTheWindow) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  AppFrame frame;
  for (int i = 0; i < 3; ++i) frame = h.step();
  ASSERT_TRUE(h.error.empty()) << h.error;
  dump(frame.composition, "sample_composition");
  dump(frame.ui, "sample_window");
  ASSERT_EQ(frame.composition.width, 1280u);
  // Opened as a sample: untitled.
  EXPECT_FALSE(h.app().document_path());
  EXPECT_TRUE(near(at(frame.composition, -600, 330), kBackground, 3));
  EXPECT_TRUE(near(at(frame.composition, -420, 150), kOrange, 3));
  EXPECT_TRUE(near(at(frame.composition, -300, -170), kTeal, 3));
  // The blurred glow: full colour at its centre, a soft edge where a sharp
  // circle would end.
  const Rgba glow_centre = at(frame.composition, 260, -80);
  EXPECT_GT(glow_centre[0], 200);
  const Rgba glow_edge = at(frame.composition, 260 + 210, -80);
  EXPECT_GT(glow_edge[0], kBackground[0] + 20);
  EXPECT_LT(glow_edge[0], glow_centre[0] - 20);
  // The title fades in from nothing: at time 0 the centre is background;
  // at 1 s white letters cover part of it.
  h.app().state.request_playback(api::session::intent::Seek{1.0});
  frame = h.step();
  dump(frame.composition, "sample_title");
  int white = 0;
  for (float x = -200; x <= 200; x += 2) {
    for (float y = -40; y <= 40; y += 2) white += near(at(frame.composition, x, y), {255, 255, 255, 255}, 10);
  }
  EXPECT_GT(white, 200);
  // The window shows the composition fitted in the middle of the dock.
  const Rgba middle = pixel(frame.ui, frame.ui.width / 2 - 180, frame.ui.height / 2 - 100);
  EXPECT_TRUE(near(middle, kBackground, 6)) << middle[0] << "," << middle[1] << "," << middle[2];
  EXPECT_TRUE(h.validation_messages().empty());
}

TEST(AppTest, AQueuedSeekChangesTheFrame) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  AppFrame frame = h.step();
  EXPECT_TRUE(near(at(frame.composition, -420, 150), kOrange, 3));
  h.app().state.request_playback(api::session::intent::Seek{3.0});
  frame = h.step();
  dump(frame.composition, "seek_3s");
  EXPECT_EQ(h.app().state.current_time, 3.0);
  EXPECT_FALSE(near(at(frame.composition, -420, 150), kOrange, 3));
  EXPECT_TRUE(near(at(frame.composition, 420, 150), kOrange, 3));
}

TEST(AppTest, PlayEveryFrameAdvancesExactlyOneFramePerUpdate) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  h.app().play_every_frame = true;
  h.app().state.request_playback(api::session::intent::SetPlaying{true});
  std::vector<double> times;
  for (int i = 0; i < 4; ++i) {
    h.step();
    times.push_back(h.app().state.current_time);
  }
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 1.0 / 30.0, 1e-9) << i;
  // While playing the cache stores no new frame.
  EXPECT_TRUE(h.app().renderer->render_cache.preview_cache().playing_hint.load());
}

TEST(AppTest, UserEventsArriveInPostingOrderAndAWorkerWakeIsRecorded) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  // Only the events posted here: the cache workers stop, and whatever they
  // posted already is delivered first.
  h.app().cache_validation.reset();
  h.app().prerender.reset();
  h.step();
  h.app().user_event_trail.clear();
  const auto proxy = h.loop().proxy();
  std::thread worker([proxy] {
    EXPECT_TRUE(proxy.post(user_event::CacheValidationReady{}));
    EXPECT_TRUE(proxy.post(user_event::IpcRequestsPending{}));
    EXPECT_TRUE(proxy.post(user_event::PrerenderReady{}));
  });
  worker.join();
  const auto redraws = h.loop().stats().redraws;
  const Instant posted_at = Clock::now();
  // No redraw asked by the test: the events ask for it themselves.
  ASSERT_TRUE(h.loop().pump(h.app(), h.window(), false));
  EXPECT_EQ(h.app().user_event_trail,
            (std::deque<std::size_t>{1, 3, 0}));  // validation, socket, prerender
  EXPECT_EQ(h.loop().stats().redraws, redraws + 1);
  // The redraw's cache maintenance takes the validation wake-up in.
  EXPECT_GE(h.app().last_worker_wake_at, posted_at);
}

TEST(AppTest, ARenderErrorIsLoggedAndTheNextFrameRuns) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  // A negative playhead makes the canonical frame's request invalid.
  h.app().application.playback.time = -1.0;
  h.app().state.repaint_requested = true;
  h.step();
  EXPECT_EQ(h.loop().stats().render_errors, 1u);
  const std::string log = log_text();
  EXPECT_NE(log.find("\"target\":\"quorble.render\",\"thread\":\"main\",\"message\":\"render_failed: InvalidRequest"),
            std::string::npos);
  h.app().application.playback.time = 0.5;
  const auto renders = h.app().composition_renders;
  h.step();
  EXPECT_EQ(h.loop().stats().render_errors, 1u);
  EXPECT_EQ(h.app().composition_renders, renders + 1);
}

TEST(AppTest, AHiddenWindowCancelsTheFrameAndDrawsNoUi) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  ImGui::SetCurrentContext(h.app().ui->context());
  const int frames = ImGui::GetFrameCount();
  SDL_HideWindow(h.window());
  h.step();
  EXPECT_EQ(h.app().last_ui_pass_outcome, render::RenderSurfaceError::Cancelled);
  ImGui::SetCurrentContext(h.app().ui->context());
  EXPECT_EQ(ImGui::GetFrameCount(), frames);
  SDL_ShowWindow(h.window());
  h.step();
  EXPECT_EQ(h.app().last_ui_pass_outcome, std::nullopt);
}

TEST(AppTest, TheRequestedLayersBoundsArriveAfterOneFrame) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  const auto& composition = h.app().application.composition();
  const auto layers = h.app().measurable_layers();
  ASSERT_EQ(layers.size(), 5u);
  EXPECT_EQ(h.app().renderer->visual_bounds.requested_layers.size(), 5u);
  EXPECT_FALSE(h.app().renderer->visual_bounds.needs_frame(composition));
  // Every requested layer was measured in the frame (a layer whose output
  // cannot be measured counts as measured-empty); the measured ones are
  // resolved.
  const auto& state = h.app().renderer->visual_bounds;
  ASSERT_TRUE(state.pending);
  const auto* frame = state.frames.peek(*state.pending);
  ASSERT_TRUE(frame);
  std::size_t resolved = 0;
  for (const auto layer : layers) {
    const auto it = frame->layers.find(layer);
    ASSERT_NE(it, frame->layers.end()) << layer.to_string();
    if (!it->second) continue;
    ASSERT_TRUE(it->second->pixel_bounds);
    EXPECT_TRUE(it->second->pixel_bounds->get()) << layer.to_string();
    ++resolved;
  }
  EXPECT_GE(resolved, 4u);
}

TEST(AppTest, AfterASeekTheNextFrameMeasuresTheLayersAgain) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  h.app().state.request_playback(api::session::intent::Seek{2.0});
  h.step();
  const auto& composition = h.app().application.composition();
  EXPECT_EQ(composition.current_time, 2.0);
  EXPECT_FALSE(h.app().renderer->visual_bounds.needs_frame(composition));
  EXPECT_GT(h.app().last_ui_pass_times.bounds_ms, 0.0);
  const auto bounds = h.app().renderer->latest_layer_visual_bounds(composition, h.app().measurable_layers().back());
  ASSERT_TRUE(bounds);
  EXPECT_TRUE(bounds->pixel_bounds && bounds->pixel_bounds->get());
}

TEST(AppTest, TheExportDialogsSnapshotIsReusedUntilTheDocumentChanges) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.app().state.export_state.dialog_open = true;
  h.step();
  ASSERT_TRUE(h.app().export_snapshot);
  const auto first = h.app().export_snapshot->second;
  h.step();
  EXPECT_EQ(h.app().export_snapshot->second, first);
  const auto layer = h.app().measurable_layers().front();
  ASSERT_TRUE(h.app().application.add_keyframe(layer, "opacity", 0.0, 0.5f));
  h.step();
  EXPECT_NE(h.app().export_snapshot->second, first);
  h.app().state.export_state.dialog_open = false;
  h.step();
  EXPECT_FALSE(h.app().export_snapshot);
}

TEST(AppTest, AColourPickOnAChannelWritesTheWholeColourProperty) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  const auto& composition = h.app().application.composition();
  // The background is the bottom layer; pick the ball's orange into it.
  const core::EntityId background = composition.scene_graph.layer_order.back();
  h.app().pending_color_pick = PendingColorPick{background, "fill_color.r", {220.0f / 1280.0f, 210.0f / 720.0f}};
  h.step();
  const auto content = h.app().application.composition().get_content_raw(background);
  ASSERT_TRUE(content);
  const auto* shape = content->get_if<core::ShapeContent>();
  ASSERT_TRUE(shape);
  const core::Color fill = shape->fill_color.base().solid;
  EXPECT_NEAR(fill.r, 1.0f, 0.02f);
  EXPECT_NEAR(fill.g, 0.60f, 0.02f);
  EXPECT_NEAR(fill.b, 0.15f, 0.02f);
}

TEST(AppTest, ARemovedAudioDeviceDropsThePlayerWarnsOnceAndSchedulesAReopen) {
  SKIP_WITHOUT_DISPLAY();
  // SDL's dummy driver stands for a real device.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  AppHarness h;
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  ASSERT_TRUE(h.app().audio_player);
  SDL_Event removed{};
  removed.type = SDL_AUDIODEVICEREMOVED;
  removed.adevice.which = h.app().audio_player->output().device_id();
  removed.adevice.iscapture = 0;
  h.push(removed);
  const auto before = Clock::now();
  h.step();
  EXPECT_FALSE(h.app().audio_player);
  EXPECT_EQ(h.app().audio_status, AudioStatus::Unavailable);
  ASSERT_TRUE(h.app().audio_retry_at);
  EXPECT_GE(*h.app().audio_retry_at, before + std::chrono::seconds(1));
  EXPECT_LE(*h.app().audio_retry_at, Clock::now() + std::chrono::seconds(1));
  h.step();
  std::size_t warnings = 0;
  for (const auto& toast : h.app().state.toasts) warnings += toast.severity == editor_state::ToastSeverity::Warning;
  EXPECT_EQ(warnings, 1u);
  EXPECT_EQ(h.app().audio_status_text, "audio.output_unavailable");
}

TEST(AppTest, ReopeningALostOutputBacksOffOneTwoFourEightThenSixteenSeconds) {
  SKIP_WITHOUT_DISPLAY();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  AppHarness h;
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  ASSERT_TRUE(h.app().audio_player);
  h.app().open_audio = [] {
    return tl::expected<std::unique_ptr<audio::AudioPlayer>, std::string>(tl::unexpected(std::string("gone")));
  };
  h.app().audio_player->stream_failed()->store(true);
  std::vector<long> waits;
  for (int attempt = 0; attempt < 6; ++attempt) {
    const auto before = Clock::now();
    h.step();
    ASSERT_TRUE(h.app().audio_retry_at);
    waits.push_back(std::lround(std::chrono::duration<double>(*h.app().audio_retry_at - before).count()));
    // The retry falls due at once for the next frame.
    h.app().audio_retry_at = Clock::now() - std::chrono::milliseconds(1);
  }
  EXPECT_EQ(waits, (std::vector<long>{1, 2, 4, 8, 16, 16}));
  EXPECT_EQ(h.app().audio_status, AudioStatus::Unavailable);
}

TEST(AppTest, WithoutAnAudioOutputTheEditorStartsWarnsOnceAndRetriesASecondLater) {
  SKIP_WITHOUT_DISPLAY();
  AppHarnessOptions options;
  options.open_audio = [] { return tl::expected<std::unique_ptr<audio::AudioPlayer>, std::string>(tl::unexpected(std::string("no device"))); };
  AppHarness h(options);
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  EXPECT_EQ(h.app().audio_status, AudioStatus::Unavailable);
  ASSERT_TRUE(h.app().audio_retry_at);
  EXPECT_LE(*h.app().audio_retry_at - h.app().started_at, std::chrono::seconds(1));
  EXPECT_EQ(h.app().state.toasts.size(), 1u);
}

TEST(AppTest, StartUpRemovesTheRecoveryTemporariesOfAKilledRun) {
  SKIP_WITHOUT_DISPLAY();
  const auto backups = api::storage::app_paths().backups_dir;
  std::filesystem::create_directories(backups);
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const auto stale = backups / ("recovery-a-1-0.project.json.quorble-tmp-" + std::to_string(gone) + "-0");
  const auto own = backups / ("recovery-b-1-0.project.json.quorble-tmp-" + std::to_string(::getpid()) + "-0");
  std::ofstream(stale) << "half";
  std::ofstream(own) << "half";
  {
    AppHarness h;
    ASSERT_TRUE(h.error.empty()) << h.error;
  }
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(own));
  std::filesystem::remove(own);
}

TEST(AppTest, AnImageReadThroughTheFacadeAfterStartUpGetsItsSize) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  const test::TempDir dir;
  const std::vector<std::uint8_t> pixels(7 * 5 * 4, 200);
  ASSERT_TRUE(export_::coordinator::write_png_frame(dir.path() / "i.png", pixels.data(), 7, 5));
  const auto size = core::read_image_size((dir.path() / "i.png").string());
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, std::make_pair(7u, 5u));
}

TEST(AppTest, EventsOfAnotherWindowChangeNothingAndClosingACleanDocumentQuits) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  SDL_Event other{};
  other.type = SDL_WINDOWEVENT;
  other.window.event = SDL_WINDOWEVENT_CLOSE;
  other.window.windowID = h.window_id() + 100;
  h.push(other);
  EXPECT_TRUE(h.pump());
  // Synthetic input reaches the editor as input.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_a;
  const auto before = h.app().last_input_at;
  h.push(key);
  EXPECT_TRUE(h.pump());
  EXPECT_GT(h.app().last_input_at, before);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  h.push(close);
  EXPECT_FALSE(h.pump());
  EXPECT_TRUE(h.loop().exited());
  const std::string log = log_text();
  for (const char* record : {"application_started version=0.1.0 os=linux", "Initializing GPU Context...",
                             "Initializing UI Renderer...", "Starting render loop..."}) {
    EXPECT_NE(log.find(record), std::string::npos) << record;
  }
}

TEST(AppTest, AnExitRequestRaisedDuringAFrameSavesTheStateOnceAndEndsTheLoop) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  const auto layout = api::storage::app_paths().config_dir / "layout.json";
  std::filesystem::remove(layout);
  h.app().exit_requested = true;
  EXPECT_FALSE(h.pump());
  EXPECT_TRUE(h.loop().exited());
  EXPECT_FALSE(h.app().exit_requested);
  EXPECT_TRUE(std::filesystem::exists(layout));
}

TEST(AppTest, AnIdleEditorSleepsUntilItsDeadline) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  for (int i = 0; i < 3; ++i) h.step();
  // Nothing asks for a repaint any more: the loop sleeps once per pass.
  h.app().state.repaint_requested = false;
  const auto sleeps = h.loop().stats().sleeps;
  const auto user = h.loop().proxy();
  // The background cache workers may keep the first passes busy; the waker
  // posts until the loop has slept once.
  std::atomic<bool> woken{false};
  std::thread waker([user, &woken] {
    while (!woken.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      (void)user.post(user_event::PrerenderReady{});
    }
  });
  const auto started = Clock::now();
  bool slept = false;
  for (int i = 0; i < 5 && !slept; ++i) {
    ASSERT_TRUE(h.loop().pump(h.app(), h.window(), true));
    slept = h.loop().stats().sleeps > sleeps;
  }
  woken = true;
  waker.join();
  EXPECT_TRUE(slept);
  // The posted event woke it long before the next backup check.
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(10));
}

}  // namespace
}  // namespace quorble::app::testing
