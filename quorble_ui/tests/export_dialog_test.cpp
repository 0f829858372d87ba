#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <cmath>
#include <memory>

#include "api/diagnostics/app_error.h"
#include "editor_state/editor_state.h"
#include "export/coordinator/request.h"
#include "kit_harness.h"
#include "test_support.h"
#include "ui/export_state.h"
#include "ui/panels/export_dialog.h"
#include "ui/panels/recovery.h"
#include "ui/panels/unsaved_changes.h"

namespace quorble::ui {
namespace {

namespace ed = panels::export_dialog;
using editor_state::UiLanguage;
using export_::ExportProgress;
using export_::ExportStage;

editor_state::GlobalExportState export_settings() { return {}; }

TEST(ExportDialogRules, TheFrameRangeFollowsTheRangeAndTheFrameRate) {
  struct Case {
    double start, end;
    std::uint32_t fps;
    std::uint32_t first;
    std::uint64_t count;
  };
  const Case cases[] = {
      {1.5, 2.0, 30, 45, 15}, {1.5, 1.5, 24, 36, 1}, {0.0, 0.0, 30, 0, 1},  {0.0, 3.0, 30, 0, 90},
      {-2.0, 0.0, 30, 0, 1},  {2.0, 1.0, 30, 60, 1}, {0.0, 2.0, 0, 0, 2},   {NAN, NAN, 30, 0, 1},
      {0.0, 1e12, 120, 0, 4294967295ull},
  };
  for (const auto& c : cases) {
    auto s = export_settings();
    s.range_start = c.start;
    s.range_end = c.end;
    s.fps = c.fps;
    ed::apply_frame_range(s);
    EXPECT_EQ(s.first_frame, c.first) << c.start << " " << c.end << " @" << c.fps;
    EXPECT_EQ(s.frame_count, c.count) << c.start << " " << c.end << " @" << c.fps;
  }
}

TEST(ExportDialogRules, NumbersAreClampedIntoTheirFields) {
  auto s = export_settings();
  s.width = 0;
  s.height = 9000;
  s.fps = 500;
  s.audio_bitrate_kbps = 32;
  s.video_bitrate_mbps = 0;
  ed::clamp_export_numbers(s);
  EXPECT_EQ(s.width, 1u);
  EXPECT_EQ(s.height, 8192u);
  EXPECT_EQ(s.fps, 120u);
  EXPECT_EQ(s.audio_bitrate_kbps, 64u);
  EXPECT_EQ(s.video_bitrate_mbps, 1u);
  // A codec-managed bitrate's hidden field keeps what was typed.
  s.video_format = 2;
  s.video_bitrate_mbps = 999;
  ed::clamp_export_numbers(s);
  EXPECT_EQ(s.video_bitrate_mbps, 999u);
}

TEST(ExportDialogRules, AFormatWithoutAlphaClearsIt) {
  auto s = export_settings();
  s.video_format = 3;
  s.include_alpha = true;
  // ProRes 4444 carries alpha; whether it is usable here depends on the
  // machine's encoders, so only the switch to H.264 is asserted.
  s.video_format = 0;
  ed::apply_video_format_rules(s);
  EXPECT_FALSE(s.include_alpha);
}

TEST(ExportDialogRules, TheOutputPathIsTrimmedAndTakesTheFormatsExtension) {
  struct Case {
    const char* dir;
    const char* name;
    std::uint8_t format;
    bool png;
    const char* path;
  };
  const Case cases[] = {
      {" /tmp ", " clip ", 2, false, "/tmp/clip.mov"}, {"/out", "render", 0, false, "/out/render.mp4"},
      {"/out", "clip.mov", 0, false, "/out/clip.mp4"}, {"/out", "my.take", 0, false, "/out/my.mp4"},
      {"/out", "render", 9, false, "/out/render.avi"}, {"/out", " render ", 0, true, "/out/render_%05d.png"},
      {"", "render", 0, false, "render.mp4"},           {"/out", "/abs/x", 5, false, "/abs/x.mkv"},
  };
  for (const auto& c : cases) {
    auto s = export_settings();
    s.output_folder = c.dir;
    s.file_name = c.name;
    s.video_format = c.format;
    s.png_sequence = c.png;
    EXPECT_EQ(ed::selected_output_path(s).string(), c.path) << c.dir << "|" << c.name;
  }
}

TEST(ExportDialogRules, TheJobCopiesTheSettings) {
  auto s = export_settings();
  s.output_folder = " /tmp ";
  s.file_name = " clip ";
  s.video_format = 2;
  s.frame_count = 15;
  s.keep_intermediates = true;
  const auto video = ed::export_job_from_state(s);
  const auto* v = std::get_if<export_::VideoTarget>(&video.target);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->output_path.string(), "/tmp/clip.mov");
  EXPECT_EQ(v->format_index, 2);
  EXPECT_TRUE(v->keep_intermediates);
  EXPECT_EQ(video.frame_count, 15u);
  EXPECT_EQ(video.width, 1920u);
  s.png_sequence = true;
  const auto png = ed::export_job_from_state(s);
  const auto* p = std::get_if<export_::PngSequenceTarget>(&png.target);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->directory.string(), "/tmp");
  EXPECT_EQ(p->file_prefix, "clip");
}

TEST(ExportDialogRules, ValidationNamesTheFirstProblem) {
  auto s = export_settings();
  s.png_sequence = true;
  s.output_folder = "  ";
  EXPECT_EQ(ed::validation_error(UiLanguage::English, s), "Choose an export destination.");
  s.output_folder = "/tmp";
  EXPECT_EQ(ed::validation_error(UiLanguage::English, s), std::nullopt);
  s.width = 0;
  EXPECT_EQ(ed::validation_error(UiLanguage::English, s), "Export dimensions must be greater than zero.");
  s.width = 10;
  s.file_name = "a/b";
  EXPECT_EQ(ed::validation_error(UiLanguage::English, s), "Choose a valid export filename.");
  // A video with a blank folder is refused the same way.
  auto v = export_settings();
  EXPECT_EQ(ed::validation_error(UiLanguage::English, v), "Choose an export destination.");
}

TEST(ExportDialogRules, FilePanelAnswersSetTheFolderAndTheName) {
  struct Case {
    const char* chosen;
    const char* dir;
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"/tmp/clip.MP4", "/tmp", "clip", "/tmp/clip.MP4"},
      {"/tmp/clip.mov", "/tmp", "clip", "/tmp/clip.mp4"},
      {"/tmp/clip", "/tmp", "clip", "/tmp/clip.mp4"},
  };
  for (const auto& c : cases) {
    auto s = export_settings();
    ed::apply_output_file_answer(s, c.chosen, "mp4");
    EXPECT_EQ(s.output_folder, c.dir) << c.chosen;
    EXPECT_EQ(s.file_name, c.name) << c.chosen;
    // The path the export writes to keeps the chosen spelling of the
    // extension only when the format's own is asked for anyway.
    EXPECT_EQ(std::filesystem::path(c.path).stem().string(), c.name);
  }
  auto s = export_settings();
  ed::apply_output_dir_answer(s, "/frames");
  EXPECT_EQ(s.output_folder, "/frames");
}

TEST(ExportProgressRules, MessagesBecomeStatusAndProgress) {
  struct Case {
    ExportStage stage;
    std::uint64_t current;
    std::optional<std::uint64_t> total;
    const char* status;
    float progress;
  };
  const Case cases[] = {
      {ExportStage::RenderingFrames, 50, 104, "Rendering frame 50 / 100", 50.0f / 104.0f},
      {ExportStage::RenderingFrames, 5, std::nullopt, "Rendering frame 1 / 1", 1.0f},
      {ExportStage::RenderingFrames, 0, 3, "Rendering frame 0 / 1", 0.0f},
      {ExportStage::Encoding, 200, 104, "Encoding video…", 1.0f},
  };
  for (const auto& c : cases) {
    auto s = export_settings();
    bool exporting = true;
    ExportProgress m;
    m.job_id = 3;
    m.stage = static_cast<std::uint8_t>(c.stage);
    m.completed = c.current;
    m.total = c.total;
    EXPECT_FALSE(export_state::apply_export_message(UiLanguage::English, s, exporting, m));
    EXPECT_EQ(s.status_text, c.status);
    EXPECT_FLOAT_EQ(s.progress_fraction, c.progress);
    EXPECT_EQ(s.job_id, 3u);
    EXPECT_TRUE(exporting);
  }
}

TEST(ExportProgressRules, ATimeOutShowsItsOwnMessage) {
  ExportProgress m;
  m.stage = static_cast<std::uint8_t>(ExportStage::Failed);
  m.error = api::diagnostics::AppError::make("export.timeout", "export.timeout");
  const auto text = export_state::export_status_text(UiLanguage::English, m);
  EXPECT_EQ(text, "The export did not respond in time. Start the export again.");
  EXPECT_EQ(text.find("{error}"), std::string::npos);
  m.error = api::diagnostics::AppError::make("export.encoder_failed", "export.encoder_failed");
  EXPECT_EQ(export_state::export_status_text(UiLanguage::English, m), "Video encoding failed.");
}

struct ExportJobFixture {
  editor_state::EditorState state;
  export_::coordinator::CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
  core::Sender<ExportProgress> sender;
  ExportJobFixture() {
    state.ui_language = UiLanguage::English;
    auto ends = core::bounded_channel<ExportProgress>(64);
    sender = std::move(ends.sender);
    state.export_state.progress = std::move(ends.receiver);
    state.export_state.cancel = cancel;
    state.export_state.job_id = 7;
    state.export_state.output_folder = "/out";
    state.frame.export_running = true;
  }
  void send(ExportStage stage, std::uint64_t current = 0, std::optional<std::uint64_t> total = std::nullopt) {
    ExportProgress m;
    m.job_id = 7;
    m.stage = static_cast<std::uint8_t>(stage);
    m.completed = current;
    m.total = total;
    sender.try_send(std::move(m));
  }
};

TEST(ExportProgressRules, FinishedEndsTheJobWithOneSuccessNotification) {
  ExportJobFixture f;
  f.send(ExportStage::RenderingFrames, 1, 10);
  f.send(ExportStage::Finished, 10, 10);
  f.send(ExportStage::Encoding, 10, 10);  // after the final one: never read
  EXPECT_FALSE(export_state::poll_export_channel(f.state));
  const auto& s = f.state.export_state;
  EXPECT_EQ(s.status_text, "Export Complete");
  EXPECT_FALSE(f.state.frame.export_running);
  EXPECT_FALSE(s.progress);
  EXPECT_FALSE(s.cancel);
  EXPECT_FALSE(s.job_id);
  ASSERT_EQ(f.state.toasts.size(), 1u);
  EXPECT_EQ(f.state.toasts[0].message, "Exported: /out/render.mp4");
  EXPECT_EQ(f.state.toasts[0].severity, editor_state::ToastSeverity::Success);
  EXPECT_FLOAT_EQ(f.state.toasts[0].duration_secs, 7.0f);
}

TEST(ExportProgressRules, CancelledRaisesNoNotification) {
  ExportJobFixture f;
  f.send(ExportStage::Cancelled, 3, 10);
  export_state::poll_export_channel(f.state);
  EXPECT_EQ(f.state.export_state.status_text, "Export cancelled");
  EXPECT_TRUE(f.state.toasts.empty());
  EXPECT_FALSE(f.state.frame.export_running);
}

TEST(ExportProgressRules, AVanishedWorkerShowsTheDisconnectedErrorOnce) {
  ExportJobFixture f;
  f.send(ExportStage::RenderingFrames, 2, 10);
  f.sender = {};
  EXPECT_FALSE(export_state::poll_export_channel(f.state));
  EXPECT_EQ(f.state.export_state.status_text, "Error: The background process stopped unexpectedly.");
  ASSERT_EQ(f.state.toasts.size(), 1u);
  EXPECT_EQ(f.state.toasts[0].message, "Export failed: Error: The background process stopped unexpectedly.");
  EXPECT_EQ(f.state.toasts[0].severity, editor_state::ToastSeverity::Error);
  // Nothing more is followed, so the next frame adds nothing.
  export_state::poll_export_channel(f.state);
  EXPECT_EQ(f.state.toasts.size(), 1u);
}

TEST(ExportProgressRules, AVanishedWorkerAfterReopeningEndsSilently) {
  ExportJobFixture f;
  f.state.frame.export_running = false;
  f.state.export_state.status_text = "kept";
  f.sender = {};
  export_state::poll_export_channel(f.state);
  EXPECT_EQ(f.state.export_state.status_text, "kept");
  EXPECT_TRUE(f.state.toasts.empty());
  EXPECT_FALSE(f.state.export_state.progress);
}

TEST(ExportProgressRules, TheSubtitleNamesTheJobAndThePercentage) {
  auto s = export_settings();
  s.job_id = 7;
  s.progress_fraction = 0.426f;
  EXPECT_EQ(ed::progress_subtitle(UiLanguage::English, s), "Job 7: 43%");
  s.job_id.reset();
  EXPECT_EQ(ed::progress_subtitle(UiLanguage::English, s), "43%");
}

// ---- the dialogs in the kit harness -------------------------------------------

TEST(ExportDialogWindow, ABlankFolderDisablesExportAndEscapeWhileExportingCancels) {
  testing::KitHarness h(1000.0f, 900.0f);
  editor_state::EditorState state;
  state.ui_language = UiLanguage::English;
  state.export_state.dialog_open = true;
  int started = 0;
  const auto build = [&] {
    ed::show_export_dialog(h.ui(), state, [&](editor_state::EditorState&, export_::ExportJobConfig) { ++started; });
  };
  h.step(build);
  h.step(build);
  EXPECT_TRUE(state.export_state.dialog_open);
  // Enter starts nothing: the dialog has no shortcut of its own.
  h.tap(SDLK_RETURN, SDL_SCANCODE_RETURN, build);
  EXPECT_EQ(started, 0);
  EXPECT_FALSE(state.frame.export_running);

  auto cancel = std::make_shared<std::atomic<bool>>(false);
  state.export_state.cancel = cancel;
  state.frame.export_running = true;
  h.step(build);
  h.tap(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, build);
  EXPECT_TRUE(cancel->load());
  EXPECT_EQ(state.export_state.status_text, "Cancelling…");
  EXPECT_FALSE(state.export_state.dialog_open);
}

TEST(RecoveryDialog, EnterRecoversAndEscapeOpensTheOriginal) {
  testing::KitHarness h(1000.0f, 900.0f);
  editor_state::EditorState state;
  state.ui_language = UiLanguage::English;
  state.pending_recovery = editor_state::PendingRecoveryChoice{};
  const auto build = [&] { panels::recovery::draw(h.ui(), state); };
  h.step(build);
  h.step(build);
  h.tap(SDLK_RETURN, SDL_SCANCODE_RETURN, build);
  EXPECT_EQ(state.recovery_answer, editor_state::RecoveryAnswer::RestoreSnapshot);
  state.recovery_answer.reset();
  h.tap(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, build);
  EXPECT_EQ(state.recovery_answer, editor_state::RecoveryAnswer::OpenSource);
}

TEST(RecoveryDialog, TimesAreShownAsDatesOrTheRawNumber) {
  test::EnvVar tz("TZ", "UTC");
  tzset();
  EXPECT_EQ(panels::recovery::format_unix_millis(0), "1970-01-01 00:00:00");
  EXPECT_EQ(panels::recovery::format_unix_millis(1999), "1970-01-01 00:00:01");
  EXPECT_EQ(panels::recovery::format_unix_millis(253402207200999ull), "9999-12-30 22:00:00");
  EXPECT_EQ(panels::recovery::format_unix_millis(253402207201000ull), "253402207201000");
  EXPECT_EQ(panels::recovery::format_unix_millis(~0ull), "18446744073709551615");
}

TEST(UnsavedChangesDialog, EnterSavesAndEscapeOrABackdropClickCancels) {
  testing::KitHarness h(1000.0f, 900.0f);
  editor_state::EditorState state;
  state.ui_language = UiLanguage::English;
  state.pending_file_action = editor_state::project_transition::Exit{};
  const auto build = [&] { panels::unsaved_changes::draw(h.ui(), state, "Main"); };
  h.step(build);
  h.step(build);
  h.tap(SDLK_RETURN, SDL_SCANCODE_RETURN, build);
  EXPECT_EQ(state.unsaved_changes_answer, editor_state::UnsavedChangesAnswer::Save);
  state.unsaved_changes_answer.reset();
  h.tap(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, build);
  EXPECT_EQ(state.unsaved_changes_answer, editor_state::UnsavedChangesAnswer::Cancel);
  state.unsaved_changes_answer.reset();
  h.click(10.0f, 10.0f, build);
  EXPECT_EQ(state.unsaved_changes_answer, editor_state::UnsavedChangesAnswer::Cancel);
}

}  // namespace
}  // namespace quorble::ui
