#include <gtest/gtest.h>
#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/composition/composition.h"
#include "core/project/project.h"
#include "editor_state/editor_state.h"
#include "kit_harness.h"
#include "ui/exports/export_host.h"
#include "ui/exports/export_workers.h"
#include "ui/i18n/lookup.h"
#include "detached_work_wait.h"

namespace quorble::ui {
namespace {

using editor_state::EditorState;
using editor_state::ToastSeverity;
namespace fs = std::filesystem;

class ExportFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("quorble_ui_export_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<fs::path> entries() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
    return out;
  }
  static core::Project small_project(std::uint32_t w = 32, std::uint32_t h = 18) {
    core::Composition c;
    c.id = 1;
    c.config.width = w;
    c.config.height = h;
    c.config.frame_rate = 30;
    c.config.duration = 2.0;
    return core::Project::from_composition(std::move(c));
  }
  fs::path dir_;
};

TEST(FrameIndex, RoundsHalfAwayAndSanitisesTheTimeAndRate) {
  struct Case {
    double time;
    std::uint32_t rate;
    std::uint32_t index;
  };
  const Case cases[] = {{2.5, 30, 75}, {-1.0, 30, 0}, {std::nan(""), 30, 0}, {2.5, 0, 3}, {1e300, 60, 4294967295u}};
  for (const auto& c : cases) EXPECT_EQ(exports::frame_index_at(c.time, c.rate), c.index) << c.time << " " << c.rate;
}

TEST_F(ExportFolder, SingleFrameRefusals) {
  auto project = small_project();
  struct Case {
    fs::path destination;
    std::uint32_t composition;
    std::string error;
  };
  const Case cases[] = {
      {dir_ / "a.png", 9, "composition 9 not found"},
      // A bare name would land in the editor's working folder.
      {"bare-frame-export.png", 1, "export.validation.output_required"},
      {dir_ / "sub" / "..", 1, "PNG export path must end with a UTF-8 filename"},
      {dir_ / "\xff\xfe.png", 1, "PNG export path must end with a UTF-8 filename"},
  };
  for (const auto& c : cases) {
    const auto result = exports::export_single_frame(project, c.destination, 0.0, c.composition);
    ASSERT_FALSE(result.ok()) << c.destination;
    EXPECT_EQ(std::get<std::string>(result.value), c.error);
  }
  EXPECT_FALSE(fs::exists("bare-frame-export.png"));
  EXPECT_TRUE(entries().empty());
}

TEST_F(ExportFolder, SingleFramePublishesOnePngAndLeavesNoStaging) {
  auto project = small_project();
  const fs::path destination = dir_ / "frame.png";
  const auto result = exports::export_single_frame(project, destination, 0.5, 1, {.validation = true});
  ASSERT_TRUE(result.ok()) << std::get<std::string>(result.value);
  EXPECT_EQ(std::get<fs::path>(result.value), destination);
  EXPECT_EQ(entries(), std::vector<fs::path>{"frame.png"});
  EXPECT_TRUE(export_::coordinator::verify_png(destination, 32, 18).has_value());
}

class ExportHost : public ExportFolder {
 protected:
  void SetUp() override {
    ExportFolder::SetUp();
    state.ui_language = editor_state::UiLanguage::English;
  }
  // Frames until `done` holds, at most a few seconds.
  template <class F>
  void frames_until(F done, const std::function<void()>& build) {
    for (int i = 0; i < 500 && !done(); ++i) {
      h.step(build);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  testing::KitHarness h{1000.0f, 800.0f};
  EditorState state;
  core::Composition comp;
};

TEST_F(ExportHost, ASingleFrameWorkerThatDropsItsSenderShowsTheDisconnection) {
  auto ends = core::result_channel<export_::FrameExportResult>();
  state.single_frame_results = std::move(ends.receiver);
  h.step([&] { exports::handle_single_frame_export_results(h.ui(), state); });
  EXPECT_TRUE(state.single_frame_results) << "nothing yet keeps the receiver";
  EXPECT_TRUE(state.toasts.empty());
  ends.sender.reset();
  h.step([&] { exports::handle_single_frame_export_results(h.ui(), state); });
  EXPECT_FALSE(state.single_frame_results);
  ASSERT_EQ(state.toasts.size(), 1u);
  EXPECT_EQ(state.toasts[0].severity, ToastSeverity::Error);
  EXPECT_EQ(state.toasts[0].message, "Could not export frame: The background process stopped unexpectedly.");
}

TEST_F(ExportHost, APendingSingleFrameRequestRunsOnAWorkerAndReportsItsResult) {
  std::shared_ptr<const core::Project> snapshot = std::make_shared<core::Project>(small_project());
  state.single_frame_export_request = editor_state::SingleFrameExportRequest{dir_ / "x.png", 0.0, 7};
  const auto build = [&] {
    exports::handle_single_frame_export_results(h.ui(), state);
    exports::start_single_frame_export(h.ui(), snapshot, state);
  };
  h.step(build);
  EXPECT_FALSE(snapshot) << "the worker takes the snapshot";
  EXPECT_FALSE(state.single_frame_export_request);
  frames_until([&] { return !state.toasts.empty(); }, build);
  ASSERT_EQ(state.toasts.size(), 1u);
  EXPECT_EQ(state.toasts[0].message, "Could not export frame: composition 7 not found");
  EXPECT_FALSE(state.single_frame_results);
}

TEST_F(ExportHost, BlankFolderRefusalIsShownTranslated) {
  std::shared_ptr<const core::Project> snapshot = std::make_shared<core::Project>(small_project());
  state.single_frame_export_request = editor_state::SingleFrameExportRequest{"bare.png", 0.0, 1};
  const auto build = [&] {
    exports::handle_single_frame_export_results(h.ui(), state);
    exports::start_single_frame_export(h.ui(), snapshot, state);
  };
  frames_until([&] { return !state.toasts.empty(); }, build);
  ASSERT_EQ(state.toasts.size(), 1u);
  EXPECT_EQ(state.toasts[0].message, "Could not export frame: Choose an export destination.");
  EXPECT_FALSE(fs::exists("bare.png"));
}

TEST(ExportDialogDefaults, RangeFramesAndFolder) {
  struct Case {
    std::optional<std::pair<double, double>> in_out;
    double duration;
    std::uint32_t fps;
    double start, end;
    std::uint32_t first;
    std::uint64_t count;
  };
  const Case cases[] = {
      {std::pair{2.0, 5.0}, 10.0, 30, 2.0, 5.0, 60, 90},
      {std::pair{5.0, 2.0}, 10.0, 30, 0.0, 10.0, 0, 300},
      {std::pair{4.0, 12.0}, 4.0, 30, 0.0, 4.0, 0, 120},  // out clamps onto the in point
      {std::nullopt, 3.0, 0, 0.0, 3.0, 0, 3},
      {std::nullopt, 3.0, 1, 0.0, 3.0, 0, 3},
      {std::nullopt, 0.0, 30, 0.0, 0.0, 0, 1},
      {std::nullopt, std::nan(""), 30, 0.0, 0.0, 0, 1},
  };
  for (const auto& c : cases) {
    EditorState state;
    core::Composition comp;
    comp.config.duration = c.duration;
    state.export_state.fps = c.fps;
    state.timeline.in_out_range = c.in_out;
    exports::apply_export_dialog_defaults(comp, state);
    EXPECT_EQ(state.export_state.range_start, c.start) << c.duration;
    EXPECT_EQ(state.export_state.range_end, c.end) << c.duration;
    EXPECT_EQ(state.export_state.first_frame, c.first) << c.duration;
    EXPECT_EQ(state.export_state.frame_count, c.count) << c.duration;
  }

  EditorState state;
  core::Composition comp;
  state.export_state.output_folder = "  ";
  exports::apply_export_dialog_defaults(comp, state);
  EXPECT_EQ(state.export_state.output_folder, "  ") << "an unsaved project leaves the field";
  state.frame.project_file_path = "/projects/show/a.b.quorble";
  exports::apply_export_dialog_defaults(comp, state);
  EXPECT_EQ(state.export_state.output_folder, "/projects/show");
  state.export_state.output_folder = "/elsewhere";
  exports::apply_export_dialog_defaults(comp, state);
  EXPECT_EQ(state.export_state.output_folder, "/elsewhere");
}

TEST_F(ExportHost, ClosingTheDialogWhileAnExportRunsCancelsItAndStaysModalUntilTheWorkerEnds) {
  std::shared_ptr<const core::Project> snapshot;
  comp.id = 1;
  state.export_state.dialog_open = true;
  auto ends = core::bounded_channel<export_::ExportProgress>(64);
  state.export_state.progress = std::move(ends.receiver);
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  state.export_state.cancel = cancel;
  state.frame.export_running = true;
  const auto build = [&] {
    if (state.export_state.dialog_open) exports::draw_export_dialog(h.ui(), comp, snapshot, state);
  };
  h.step(build);
  h.step(build);
  h.tap(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, build);
  h.step(build);
  EXPECT_FALSE(state.export_state.dialog_open);
  EXPECT_TRUE(cancel->load());
  EXPECT_EQ(state.export_state.status_text, "Cancelling…");
  EXPECT_TRUE(state.frame.export_running);
  EXPECT_TRUE(state.modal_open());
}

TEST_F(ExportHost, ClosingTheDialogWhileIdleOnlyClosesIt) {
  std::shared_ptr<const core::Project> snapshot;
  state.export_state.dialog_open = true;
  const auto build = [&] {
    if (state.export_state.dialog_open) exports::draw_export_dialog(h.ui(), comp, snapshot, state);
  };
  h.step(build);
  h.tap(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, build);
  h.step(build);
  EXPECT_FALSE(state.export_state.dialog_open);
  EXPECT_TRUE(state.export_state.status_text.empty());
  EXPECT_FALSE(state.modal_open());
}

TEST_F(ExportHost, AnExportStartsOnAWorkerWhoseEndTheProgressChannelCarries) {
  comp.id = 1;
  comp.config.width = 16;
  comp.config.height = 16;
  comp.config.frame_rate = 10;
  comp.config.duration = 0.1;
  std::shared_ptr<const core::Project> snapshot;
  export_::ExportJobConfig config;
  // A blank output folder: the coordinator refuses the job at validation.
  config.target = export_::PngSequenceTarget{fs::path(" "), "shot"};
  config.width = 16;
  config.height = 16;
  config.frames_per_second = 10;
  config.frame_count = 1;
  exports::start_export(h.ui(), comp, snapshot, state, config);
  ASSERT_TRUE(state.frame.export_running);
  ASSERT_TRUE(state.export_state.job_id.has_value());
  ASSERT_TRUE(state.export_state.cancel);
  export_::ExportProgress last;
  // A generous guard: the worker may wait for a core on a loaded machine.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < give_up) {
    auto received = state.export_state.progress.try_receive();
    if (received.status == core::ReceiveStatus::Value) {
      last = *received.value;
      if (last.status != 1) break;
    }
    ASSERT_NE(received.status, core::ReceiveStatus::Disconnected);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(last.status, 3);
  EXPECT_EQ(last.job_id, *state.export_state.job_id);
  ASSERT_TRUE(last.error);
  EXPECT_EQ(last.error->code.value, "export.validation.output_required");
}

}  // namespace
}  // namespace quorble::ui
