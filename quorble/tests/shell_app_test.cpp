// The editor's workers at exit and its file dialogs, in the real window.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <future>
#include <sstream>

#include "app_harness.h"
#include "export/coordinator/coordinator.h"
#include "render/cache/preview_cache/preview_cache.h"
#include "test_support.h"

namespace quorble::app::testing {
namespace {

#define SKIP_WITHOUT_DISPLAY()                                             \
  if (const char* why = app_harness_unavailable()) GTEST_SKIP() << why

std::string log_text() {
  const auto path = logging::log_file_path();
  if (!path) return {};
  std::ifstream in(*path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ShellAppTest, QuittingWithEveryWorkerBusyEndsInBoundedTimeAndSavesTheLayout) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  std::promise<void> release;
  auto released = release.get_future().share();
  // A backup that is still writing.
  auto [backup_sender, backup_receiver] = one_shot_channel<AutoBackupCompletion>();
  h.app().backup_job.emplace([released, sender = std::move(backup_sender)]() mutable { released.wait(); });
  h.app().backup_completions.emplace(std::move(backup_receiver));
  // A package save that is still writing (never waited for).
  auto [package_sender, package_receiver] = one_shot_channel<PackageSaveResult>();
  ASSERT_TRUE(start_package_save(
      h.app().package_save_order, h.app().application.session.project.detached_clone(), "/tmp/never.quorble", {},
      std::move(package_sender),
      [released](const core::Project&, const std::filesystem::path& path, const std::set<std::uint64_t>&) {
        released.wait();
        return PackageSaveResult(path);
      }));
  h.app().package_save.receiver.emplace(std::move(package_receiver));
  const auto layout = api::storage::app_paths().config_dir / "layout.json";
  std::filesystem::remove(layout);

  const auto started = std::chrono::steady_clock::now();
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = h.window_id();
  h.push(close);
  EXPECT_FALSE(h.pump());
  const auto took = std::chrono::steady_clock::now() - started;
  release.set_value();

  EXPECT_TRUE(h.loop().exited());
  // The workers are only released after the quit, so a shutdown that waited
  // for them would never end; the bound is loose on purpose (sanitizer
  // builds on a loaded machine), the deadlines themselves are a benchmark's.
  EXPECT_LT(took, std::chrono::seconds(20));
  EXPECT_FALSE(h.app().backup_job);
  EXPECT_FALSE(h.app().backup_completions);
  EXPECT_TRUE(std::filesystem::exists(layout));
  EXPECT_NE(log_text().find("Automatic backup worker exceeded the shutdown deadline"), std::string::npos);
}

TEST(ShellAppTest, ADialogAnswerArrivesAsAnEventAndOpensTheChosenProject) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  // A copy of the sample: a listed sample itself opens untitled.
  test::TempDir dir;
  const auto chosen = dir.path() / "chosen.quorble";
  std::filesystem::copy_file(sample_file(), chosen);
  // A backend that answers at once.
  struct Answering final : DialogBackend {
    std::filesystem::path path;
    std::string_view name() const override { return "answering"; }
    DialogOutcome run(const DialogSpec&) override { return {std::vector<std::string>{path.string()}, {}}; }
  };
  auto backend = std::make_shared<Answering>();
  backend->path = chosen;
  h.app().dialog_backend = backend;
  h.app().start_native_dialog(dialog_request::OpenProject{});
  EXPECT_TRUE(h.app().native_dialogs.active());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (h.app().native_dialogs.active() && std::chrono::steady_clock::now() < deadline) {
    h.pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(h.app().native_dialogs.active());
  EXPECT_EQ(h.app().document_path(), chosen.string());
}

TEST(ShellAppTest, QuittingClosesADialogProgramStillOpen) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  // A stand-in dialog program that notes its process id and waits.
  test::TempDir dir;
  const auto program = dir.path() / "zenity";
  const auto pid_file = dir.path() / "pid";
  {
    std::ofstream script(program);
    script << "#!/bin/sh\necho $$ > '" << pid_file.string() << "'\nexec sleep 60\n";
  }
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  h.app().dialog_backend = zenity_backend(program);
  h.app().start_native_dialog(dialog_request::OpenProject{});
  pid_t pid = 0;
  for (int i = 0; i < 500 && pid == 0; ++i) {
    std::ifstream in(pid_file);
    if (!(in >> pid)) pid = 0;
    if (pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, 0), 0);

  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = h.window_id();
  h.push(close);
  EXPECT_FALSE(h.pump());
  // The program ends and its waiter reaps it.
  bool gone = false;
  for (int i = 0; i < 300 && !gone; ++i) {
    gone = ::kill(pid, 0) != 0;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
}

// Writes the frame for a person to look at when QUORBLE_APP_TEST_DUMP names
// a folder.
void dump_shell_frame(const render::RgbaImage& image, const std::string& name) {
  const char* folder = std::getenv("QUORBLE_APP_TEST_DUMP");
  if (!folder || image.pixels.empty()) return;
  (void)export_::coordinator::write_png_frame(std::filesystem::path(folder) / (name + ".png"), image.pixels.data(),
                                              image.width, image.height);
}

// Presses and releases the left button at the centre of a recorded rect,
// a frame per event.
void shell_click_rect(AppHarness& h, const std::array<float, 4>& r) {
  const int x = static_cast<int>((r[0] + r[2]) * 0.5f);
  const int y = static_cast<int>((r[1] + r[3]) * 0.5f);
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  h.push(e);
  h.step();
  for (const bool down : {true, false}) {
    SDL_Event b{};
    b.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    b.button.button = SDL_BUTTON_LEFT;
    b.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    b.button.clicks = 1;
    b.button.x = x;
    b.button.y = y;
    h.push(b);
    h.step();
  }
}

TEST(ShellAppTest, WithoutADialogProgramTheInAppPickerChoosesAProjectWithClicksAndItOpens) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  // The picker starts at home: a folder holding a project folder and a
  // file the project filter hides.
  test::TempDir home;
  struct HomeOverride {
    std::string old = std::getenv("HOME") ? std::getenv("HOME") : "";
    explicit HomeOverride(const std::string& home) { ::setenv("HOME", home.c_str(), 1); }
    ~HomeOverride() { ::setenv("HOME", old.c_str(), 1); }
  } home_env(home.path().string());
  std::filesystem::create_directories(home.path() / "Projects");
  std::ofstream(home.path() / "notes.txt") << "x";
  const auto chosen = home.path() / "Projects" / "chosen.quorble";
  std::filesystem::copy_file(sample_file(), chosen);
  h.app().dialog_backend = nullptr;
  h.app().start_native_dialog(dialog_request::OpenProject{});
  ASSERT_TRUE(h.app().native_dialogs.active());
  const auto* picker = h.app().native_dialogs.picker();
  ASSERT_TRUE(picker);
  // The picker is modal: the editor's shortcuts wait for it.
  EXPECT_TRUE(h.app().state.modal_open());
  for (int i = 0; i < 3; ++i) h.step();
  dump_shell_frame(h.step().ui, "file_picker_home");
  ASSERT_EQ(picker->listing.entries.size(), 1u);
  EXPECT_EQ(picker->listing.entries[0].name, "Projects");
  ASSERT_EQ(picker->drawn.rows.size(), 1u);

  // Select the folder and press Open: the folder is entered.
  shell_click_rect(h, picker->drawn.rows[0]);
  EXPECT_EQ(picker->selected, (std::set<std::string>{"Projects"}));
  shell_click_rect(h, picker->drawn.primary);
  EXPECT_EQ(picker->folder, home.path() / "Projects");
  h.step();
  ASSERT_EQ(picker->drawn.rows.size(), 1u);
  shell_click_rect(h, picker->drawn.rows[0]);
  EXPECT_EQ(picker->selected, (std::set<std::string>{"chosen.quorble"}));
  dump_shell_frame(h.step().ui, "file_picker_selected");

  // Open: the answer goes through the event loop and the project opens.
  shell_click_rect(h, picker->drawn.primary);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (h.app().native_dialogs.active() && std::chrono::steady_clock::now() < deadline) h.step();
  EXPECT_FALSE(h.app().native_dialogs.active());
  EXPECT_FALSE(h.app().native_dialogs.picker());
  EXPECT_FALSE(h.app().state.modal_open());
  EXPECT_EQ(h.app().document_path(), chosen.string());
  dump_shell_frame(h.step().ui, "file_picker_opened");
}

TEST(ShellAppTest, TheInAppSaveDialogAsksBeforeReplacingAFile) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  test::TempDir folder;
  const auto existing = folder.path() / "frame.png";
  std::ofstream(existing) << "old";
  h.app().dialog_backend = nullptr;
  h.app().start_native_dialog(dialog_request::ExportOutputFile{folder.path(), "png", "frame"});
  const auto* picker = h.app().native_dialogs.picker();
  ASSERT_TRUE(picker);
  for (int i = 0; i < 3; ++i) h.step();
  EXPECT_EQ(picker->name, "frame");
  // Save: "frame" becomes frame.png, which exists, so the question shows.
  shell_click_rect(h, picker->drawn.primary);
  ASSERT_TRUE(picker->confirm_replace);
  EXPECT_EQ(*picker->confirm_replace, existing);
  dump_shell_frame(h.step().ui, "file_picker_replace");
  // Replace: the export dialog takes the folder and the name.
  shell_click_rect(h, picker->drawn.primary);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (h.app().native_dialogs.active() && std::chrono::steady_clock::now() < deadline) h.step();
  EXPECT_FALSE(h.app().native_dialogs.active());
  EXPECT_EQ(h.app().state.export_state.output_folder, folder.path().string());
  EXPECT_EQ(h.app().state.export_state.file_name, "frame");
}

// A small opaque PNG.
void write_shell_png(const std::filesystem::path& path, std::uint8_t shade) {
  std::vector<std::uint8_t> pixels(4 * 4 * 4, shade);
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  ASSERT_TRUE(export_::coordinator::write_png_frame(path, pixels.data(), 4, 4));
}

TEST(ShellAppTest, DialogAnswersImportRelinkAndChooseTheExportFolder) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  test::TempDir folder;
  const auto a = folder.path() / "a.png";
  const auto b = folder.path() / "b.png";
  const auto c = folder.path() / "c.png";
  write_shell_png(a, 40);
  write_shell_png(b, 80);
  write_shell_png(c, 40);
  auto& app = h.app();
  app.dialog_backend = nullptr;
  // The project is replaced by each change: read its assets afresh.
  const auto all_assets = [&] { return app.application.session.project.assets->all_assets_sorted(); };
  const auto before = all_assets().size();
  const auto answer = [&](NativeDialogRequest request, std::optional<std::vector<std::string>> paths) {
    app.start_native_dialog(std::move(request));
    ASSERT_TRUE(app.native_dialogs.active());
    app.finish_native_dialog(std::move(paths), h.window());
    EXPECT_FALSE(app.native_dialogs.active());
    h.step();
  };

  // Every chosen file is imported, in order.
  answer(dialog_request::ImportMedia{}, std::vector<std::string>{a.string(), b.string()});
  auto assets = all_assets();
  ASSERT_EQ(assets.size(), before + 2);
  EXPECT_EQ(assets[before].file_path, a.string());
  EXPECT_EQ(assets[before + 1].file_path, b.string());

  // Replacing footage points the asset at the chosen file.
  answer(dialog_request::ReplaceFootage{assets[before].id}, std::vector<std::string>{c.string()});
  const auto relinked = app.application.session.project.assets->get_asset(assets[before].id);
  ASSERT_TRUE(relinked);
  EXPECT_EQ(relinked->file_path, c.string());

  // A cancelled dialog changes nothing.
  answer(dialog_request::ImportMedia{}, std::nullopt);
  EXPECT_EQ(all_assets().size(), before + 2);

  answer(dialog_request::ExportOutputDirectory{}, std::vector<std::string>{folder.path().string()});
  EXPECT_EQ(app.state.export_state.output_folder, folder.path().string());
}

TEST(ShellAppTest, AProjectChosenWhileTheDocumentHasChangesAsksFirst) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  test::TempDir dir;
  const auto chosen = dir.path() / "chosen.quorble";
  std::filesystem::copy_file(sample_file(), chosen);
  auto& app = h.app();
  app.application.session.persistence.pending_change = true;
  ++app.application.session.persistence.change_counter;
  ASSERT_TRUE(app.application.session.persistence.dirty());
  app.dialog_backend = nullptr;
  app.start_native_dialog(dialog_request::OpenProject{});
  app.finish_native_dialog(std::vector<std::string>{chosen.string()}, h.window());
  ASSERT_TRUE(app.state.pending_file_action);
  EXPECT_EQ(*app.state.pending_file_action,
            (editor_state::PendingProjectTransition{editor_state::project_file::Open{chosen}}));
  EXPECT_NE(app.document_path(), chosen.string());
}

}  // namespace
}  // namespace quorble::app::testing
