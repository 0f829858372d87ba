// The editor's own dialogs in the real window, driven with synthetic
// input: composition settings, preferences, and an export started and
// cancelled from its dialog. QUORBLE_APP_TEST_DUMP=<dir> writes what each
// looked like.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "app_harness.h"
#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/preferences.h"
#include "export/coordinator/coordinator.h"
#include "export/job.h"
#include "ui/i18n/lookup.h"
#include "ui/panels/export_dialog.h"
#include "ui/toolkit/widgets.h"

namespace quorble::app {
namespace {

using testing::AppFrame;
using testing::AppHarness;
using testing::app_harness_unavailable;

#define SKIP_WITHOUT_DISPLAY() \
  if (const char* why = app_harness_unavailable()) GTEST_SKIP() << why

void dialogs_dump(const AppFrame& frame, const std::string& name) {
  const char* folder = std::getenv("QUORBLE_APP_TEST_DUMP");
  if (!folder || frame.ui.pixels.empty()) return;
  (void)export_::coordinator::write_png_frame(std::filesystem::path(folder) / (name + ".png"),
                                              frame.ui.pixels.data(), frame.ui.width, frame.ui.height);
}

void dialogs_key(AppHarness& h, SDL_Keycode sym, SDL_Scancode scan) {
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.state = SDL_PRESSED;
  down.key.keysym.sym = sym;
  down.key.keysym.scancode = scan;
  h.push(down);
  h.step();
  SDL_Event up = down;
  up.type = SDL_KEYUP;
  up.key.state = SDL_RELEASED;
  h.push(up);
  h.step();
}

void dialogs_type(AppHarness& h, const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = h.window_id();
  std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
  h.push(e);
  h.step();
}

void dialogs_click(AppHarness& h, float x, float y) {
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = static_cast<int>(x);
  move.motion.y = static_cast<int>(y);
  h.push(move);
  h.step();
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.state = SDL_PRESSED;
  down.button.clicks = 1;
  down.button.x = static_cast<int>(x);
  down.button.y = static_cast<int>(y);
  h.push(down);
  h.step();
  SDL_Event up = down;
  up.type = SDL_MOUSEBUTTONUP;
  up.button.state = SDL_RELEASED;
  h.push(up);
  h.step();
}

// The last widget of the frame with that role and label: dialogs are drawn
// after the panels.
std::optional<ui::toolkit::WidgetRecord> dialogs_find(AppHarness& h, ui::toolkit::WidgetRole role,
                                                      std::string_view label) {
  std::optional<ui::toolkit::WidgetRecord> found;
  for (const auto& info : ui::toolkit::widget_infos(h.app().ui->toolkit())) {
    if (info.role == role && info.label == label) found = info;
  }
  return found;
}

float dialogs_cx(const ui::toolkit::WidgetRecord& r) { return (r.bounds.min_x + r.bounds.max_x) * 0.5f; }
float dialogs_cy(const ui::toolkit::WidgetRecord& r) { return (r.bounds.min_y + r.bounds.max_y) * 0.5f; }

TEST(DialogsWindow, CompositionSettingsTypedWidthIsOneUndoStepAndEscapeCloses) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  auto& state = h.app().state;
  state.show_composition_settings = true;
  // The dialog settles its size and place over the first frames.
  for (int i = 0; i < 4; ++i) h.step();
  auto [composition, history] = h.app().application.composition_and_history_mut();
  const std::uint32_t old_width = composition.config.width;
  ASSERT_NE(old_width, 960u);
  const auto field = dialogs_find(h, ui::toolkit::WidgetRole::DragValue, std::to_string(old_width));
  ASSERT_TRUE(field.has_value());
  const std::size_t steps = history.undo_count();
  dialogs_click(h, dialogs_cx(*field), dialogs_cy(*field));
  dialogs_type(h, "960");
  dialogs_key(h, SDLK_RETURN, SDL_SCANCODE_RETURN);
  const AppFrame frame = h.step();
  dialogs_dump(frame, "composition_settings");
  EXPECT_EQ(composition.config.width, 960u);
  EXPECT_EQ(state.composition_settings_width, 960u);
  EXPECT_EQ(history.undo_count(), steps + 1);
  EXPECT_TRUE(dialogs_find(h, ui::toolkit::WidgetRole::DragValue, "960").has_value())
      << "the field shows what the command wrote";
  dialogs_key(h, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(state.show_composition_settings);
  EXPECT_EQ(composition.config.width, 960u) << "closing only hides the dialog";
}

TEST(DialogsWindow, PreferencesSwitchSavesTheFileInTheSameFrame) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  auto& state = h.app().state;
  ASSERT_FALSE(state.reduced_motion);
  state.show_preferences = true;
  for (int i = 0; i < 4; ++i) h.step();
  const auto motion = dialogs_find(h, ui::toolkit::WidgetRole::CheckBox,
                                   ui::i18n::tr(state.ui_language, "preferences.reduced_motion"));
  ASSERT_TRUE(motion.has_value());
  dialogs_click(h, dialogs_cx(*motion), dialogs_cy(*motion));
  const AppFrame frame = h.step();
  dialogs_dump(frame, "preferences");
  EXPECT_TRUE(state.reduced_motion);
  EXPECT_TRUE(editor_state::load_preferences().reduced_motion);
  EXPECT_TRUE(state.render_cache_stats.has_value()) << "the shell takes the cache figures while the dialog is open";
  const auto warning = ui::i18n::tr(state.ui_language, "toast.preferences_save_failed");
  for (const auto& toast : state.toasts) EXPECT_NE(toast.message, warning) << "the save succeeded";
}

TEST(DialogsWindow, AnExportStartedFromItsDialogIsCancelledByClosingIt) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  auto& state = h.app().state;
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("quorble_dialogs_export_" + std::to_string(::getpid()));
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  export_::ExportJobConfig job;
  job.target = export_::PngSequenceTarget{out, "frame"};
  job.width = 320;
  job.height = 180;
  job.frames_per_second = 30;
  job.frame_count = 900;
  state.export_state.dialog_open = true;
  state.export_state.requested_job = job;
  h.step();
  ASSERT_TRUE(state.frame.export_running);
  ASSERT_TRUE(state.export_state.cancel);
  h.step();
  dialogs_key(h, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  const AppFrame frame = h.step();
  dialogs_dump(frame, "export_cancelling");
  EXPECT_TRUE(state.export_state.cancel == nullptr || state.export_state.cancel->load());
  if (state.frame.export_running) {
    EXPECT_EQ(state.export_state.status_text, ui::i18n::tr(state.ui_language, "export.cancelling"));
    EXPECT_TRUE(state.modal_open()) << "the running export holds the input until its worker ends";
  }
  for (int i = 0; i < 600 && state.frame.export_running; ++i) h.step();
  EXPECT_FALSE(state.frame.export_running);
  EXPECT_FALSE(state.modal_open());
  std::filesystem::remove_all(out);
}

TEST(DialogsWindow, TheExportFormWarnsAboutABlankFolderThenExportsAndReportsTheEnd) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  auto& state = h.app().state;
  state.ui_language = editor_state::UiLanguage::English;
  state.export_state.dialog_open = true;
  state.export_state.output_folder.clear();
  h.step();
  AppFrame frame = h.step();
  dialogs_dump(frame, "export_dialog_blank_folder");
  auto export_button = dialogs_find(h, ui::toolkit::WidgetRole::Button, "Export");
  ASSERT_TRUE(export_button);
  EXPECT_FALSE(export_button->enabled);
  EXPECT_EQ(ui::panels::export_dialog::validation_error(state.ui_language, state.export_state),
            "Choose an export destination.");

  // A small PNG sequence into a real folder: Export is enabled and starts it.
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("quorble_dialogs_form_" + std::to_string(::getpid()));
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  state.export_state.png_sequence = true;
  state.export_state.output_folder = out.string();
  state.export_state.width = 32;
  state.export_state.height = 18;
  // The box settles on its new height over a few frames.
  for (int i = 0; i < 5; ++i) h.step();
  frame = h.step();
  dialogs_dump(frame, "export_dialog_png_ready");
  export_button = dialogs_find(h, ui::toolkit::WidgetRole::Button, "Export");
  ASSERT_TRUE(export_button);
  ASSERT_TRUE(export_button->enabled);
  dialogs_click(h, dialogs_cx(*export_button), dialogs_cy(*export_button));
  EXPECT_TRUE(state.frame.export_running || !state.toasts.empty());
  for (int i = 0; i < 3000 && state.frame.export_running; ++i) h.step();
  ASSERT_FALSE(state.frame.export_running);
  EXPECT_EQ(state.export_state.status_text, "Export Complete");
  bool announced = false;
  for (const auto& toast : state.toasts) {
    if (toast.message == "Exported: " + (out / "render_%05d.png").string()) {
      announced = true;
      EXPECT_FLOAT_EQ(toast.duration_secs, 7.0f);
    }
  }
  EXPECT_TRUE(announced);
  // The still-open dialog shows the form again.
  h.step();
  EXPECT_TRUE(dialogs_find(h, ui::toolkit::WidgetRole::Button, "Export"));
  std::filesystem::remove_all(out);
}

TEST(DialogsWindow, TheRecoveryAndUnsavedChangesDialogsAnswerEscape) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  auto& state = h.app().state;
  state.ui_language = editor_state::UiLanguage::English;
  editor_state::PendingRecoveryChoice choice;
  choice.candidate.metadata.created_unix_millis = 1700000000000ull;
  state.pending_recovery = choice;
  h.step();
  AppFrame frame = h.step();
  dialogs_dump(frame, "recovery_dialog");
  EXPECT_TRUE(dialogs_find(h, ui::toolkit::WidgetRole::Button, "Continue with New Project"));
  const auto replacements = h.app().project_replacements;
  dialogs_key(h, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(state.pending_recovery);
  EXPECT_EQ(h.app().project_replacements, replacements);

  state.pending_file_action = editor_state::project_transition::New{};
  h.step();
  frame = h.step();
  dialogs_dump(frame, "unsaved_changes_dialog");
  ASSERT_TRUE(dialogs_find(h, ui::toolkit::WidgetRole::Button, "Don't Save"));
  dialogs_key(h, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(state.pending_file_action);
  EXPECT_EQ(h.app().project_replacements, replacements);
}

}  // namespace
}  // namespace quorble::app
