// The editor's workers at exit and its file dialogs, in the real window.

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>

#include "app_harness.h"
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
  EXPECT_LT(took, std::chrono::seconds(3));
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

}  // namespace
}  // namespace quorble::app::testing
