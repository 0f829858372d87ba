// File dialogs, the diagnostics export, the automatic backup, package
// saves, the memory warning and the exit steps, without a window.

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <csignal>
#include <condition_variable>
#include <future>
#include <mutex>

#include "api/diagnostics/bundle.h"
#include "api/session/application.h"
#include "app/auto_backup.h"
#include "app/diagnostics_export.h"
#include "app/memory_warning.h"
#include "app/native_dialog.h"
#include "app/native_dialog_host.h"
#include "app/package_save.h"
#include "app/shutdown.h"
#include "core/base/log_target.h"
#include "editor_state/preferences.h"
#include "test_support.h"

namespace quorble::app {
namespace {

namespace fs = std::filesystem;

// Collects what one log target writes during a test.
class LogCapture {
 public:
  explicit LogCapture(const char* target) : logger_(core::target_logger(target)) {
    sink_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
    sink_->set_pattern("%l %v");
    logger_->sinks().push_back(sink_);
  }
  ~LogCapture() {
    auto& sinks = logger_->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  bool contains(std::string_view text) const {
    for (const auto& line : sink_->last_formatted()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  std::shared_ptr<spdlog::logger> logger_;
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

// ---- extension forcing and dialog specs

TEST(ForceExtension, FollowsTheNameRulesNotTheLibraryOnes) {
  struct Case {
    const char* chosen;
    const char* extension;
    const char* expected;
  };
  const Case cases[] = {
      {"/out/shot.PNG", "png", "/out/shot.PNG"},  {"/out/shot", "png", "/out/shot.png"},
      {"/out/shot.jpg", "png", "/out/shot.png"},  {"/out/clip", "mov", "/out/clip.mov"},
      {"/out/.png", "png", "/out/.png.png"},      {"/out/a.b.Mov", "mov", "/out/a.b.Mov"},
      {"/out/a.tar.gz", "png", "/out/a.tar.png"}, {"/out/name.", "png", "/out/name.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(force_extension(c.chosen, c.extension), fs::path(c.expected)) << c.chosen;
  }
  EXPECT_EQ(file_stem_text("/out/clip.mov"), "clip");
  EXPECT_EQ(file_stem_text("/out/.hidden"), ".hidden");
  EXPECT_EQ(file_stem_text("/out/a.b.c"), "a.b");
}

TEST(NativeDialogSpec, MediaFiltersListTheExtensionsInOrder) {
  const auto import = native_dialog_spec(dialog_request::ImportMedia{}, editor_state::UiLanguage::English);
  EXPECT_EQ(import.operation, DialogOperation::PickFiles);
  ASSERT_EQ(import.filters.size(), 5u);
  EXPECT_EQ(import.filters[0].extensions.size(), 19u);
  EXPECT_EQ(import.filters[4].extensions, std::vector<std::string>{"*"});
  const auto replace = native_dialog_spec(dialog_request::ReplaceFootage{7}, editor_state::UiLanguage::English);
  ASSERT_EQ(replace.filters.size(), 1u);
  const auto& media = replace.filters[0].extensions;
  ASSERT_EQ(media.size(), 20u);
  EXPECT_EQ(media[std::find(media.begin(), media.end(), "webp") - media.begin() + 1], "svg");
  const auto output = native_dialog_spec(dialog_request::ExportOutputFile{fs::path("/videos"), "mov", "clip"},
                                         editor_state::UiLanguage::English);
  EXPECT_EQ(output.operation, DialogOperation::SaveFile);
  EXPECT_EQ(output.start_folder, fs::path("/videos"));
  EXPECT_EQ(output.suggested_name, "clip");
}

TEST(NativeDialogChild, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  // Shell syntax in a title or name must arrive as text.
  DialogSpec spec;
  spec.operation = DialogOperation::SaveFile;
  spec.title = "a; rm -rf $HOME";
  spec.suggested_name = "`x`.quorble";
  const auto argv = zenity_arguments(spec);
  EXPECT_NE(std::find(argv.begin(), argv.end(), "--title=a; rm -rf $HOME"), argv.end());
  auto ran = run_child({"printf", "%s\\n%s\\n", "/tmp/a b;c", "$HOME"});
  ASSERT_TRUE(std::holds_alternative<ChildResult>(ran));
  const auto& child = std::get<ChildResult>(ran);
  EXPECT_EQ(child.exit_status, 0);
  EXPECT_EQ(parse_dialog_output(child.output), (std::vector<std::string>{"/tmp/a b;c", "$HOME"}));
  EXPECT_FALSE(parse_dialog_output("\n\n").has_value());
  EXPECT_TRUE(std::holds_alternative<std::string>(run_child({"/nonexistent/quorble-dialog"})));
}

TEST(NativeDialogChild, AProgramStillOpenIsEndedWhenTheEditorExits) {
  // A dialog program that would wait for a minute.
  auto waiting = std::async(std::launch::async, [] { return run_child({"sleep", "60"}); });
  std::size_t asked = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while ((asked = terminate_dialog_children()) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(asked, 1u);
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  const auto ran = waiting.get();
  ASSERT_TRUE(std::holds_alternative<ChildResult>(ran));
  EXPECT_EQ(std::get<ChildResult>(ran).exit_status, 128 + SIGTERM);
  // A reaped child is no longer listed.
  EXPECT_EQ(terminate_dialog_children(), 0u);
}

// A dialog that stays open until the test answers it.
class HeldDialog final : public DialogBackend {
 public:
  std::string_view name() const override { return "held"; }
  DialogOutcome run(const DialogSpec&) override {
    std::unique_lock lock(mutex_);
    ++opened_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return answered_; });
    return {std::vector<std::string>{"/tmp/chosen.quorble"}, std::nullopt};
  }
  void answer() {
    std::lock_guard lock(mutex_);
    answered_ = true;
    cv_.notify_all();
  }
  int opened() {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(5), [&] { return opened_ > 0; });
    return opened_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int opened_ = 0;
  bool answered_ = false;
};

TEST(NativeDialogHost, ASecondRequestWhileOneIsOpenIsDroppedAndTheFirstStillFinishes) {
  LogCapture log("quorble::app");
  auto backend = std::make_shared<HeldDialog>();
  std::promise<user_event::NativeDialogFinished> posted;
  auto post = [&](AppUserEvent event) {
    posted.set_value(std::get<user_event::NativeDialogFinished>(std::move(event)));
    return true;
  };
  NativeDialogHost host;
  ASSERT_TRUE(host.start(dialog_request::OpenProject{}, {}, backend, post));
  EXPECT_TRUE(host.active());
  EXPECT_FALSE(host.start(dialog_request::SaveLayout{}, {}, backend, post));
  EXPECT_TRUE(log.contains("Ignoring native file dialog request while another dialog is active"));
  EXPECT_EQ(backend->opened(), 1);
  backend->answer();
  auto finished = posted.get_future();
  ASSERT_EQ(finished.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  const auto event = finished.get();
  EXPECT_EQ(event.request, "OpenProject");
  EXPECT_EQ(event.paths, (std::vector<std::string>{"/tmp/chosen.quorble"}));
  const auto request = host.finish();
  ASSERT_TRUE(request.has_value());
  EXPECT_TRUE(std::holds_alternative<dialog_request::OpenProject>(*request));
  EXPECT_FALSE(host.active());
}

// ---- diagnostics export

std::shared_ptr<api::diagnostics::PreparedDiagnosticBundle> bundle_of(std::vector<std::string> names) {
  auto bundle = std::make_shared<api::diagnostics::PreparedDiagnosticBundle>();
  for (auto& name : names) {
    api::diagnostics::PreparedDiagnosticFile file;
    file.name = name;
    file.contents = {'{', '}'};
    file.bytes = 2;
    bundle->entries.push_back({name, 2, false});
    bundle->total_bytes += 2;
    bundle->files.push_back(std::move(file));
  }
  return bundle;
}

TEST(DiagnosticsExport, AWriteFailureOnTheThirdFileLeavesNothingAndKeepsTheBundle) {
  test::TempDir dir;
  editor_state::EditorState state;
  state.ui_language = editor_state::UiLanguage::English;
  state.show_diagnostics_export = true;
  DiagnosticsExportState dialog;
  // A name longer than the file system allows fails at creation.
  dialog.prepared = bundle_of({"a.json", "b.json", std::string(300, 'c'), "d.json", "e.json"});
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
  export_prepared_diagnostics(state, dialog, dir.path(), now);
  EXPECT_FALSE(fs::exists(dir.path() / "Quorble-Diagnostics-1700000000"));
  EXPECT_TRUE(fs::is_empty(dir.path())) << "the temporary folder stays behind";
  ASSERT_TRUE(dialog.error.has_value());
  EXPECT_NE(dialog.error->find("diagnostics.write"), std::string::npos) << *dialog.error;
  EXPECT_TRUE(dialog.prepared);
  EXPECT_TRUE(state.show_diagnostics_export);
  EXPECT_TRUE(state.toasts.empty());
}

TEST(DiagnosticsExport, SuccessPublishesIntoANewFolderAndClosesTheDialog) {
  test::TempDir dir;
  editor_state::EditorState state;
  state.show_diagnostics_export = true;
  DiagnosticsExportState dialog;
  dialog.prepared = bundle_of({"a.json", "b.json"});
  dialog.error = "old";
  const fs::path chosen = dir.path() / "gone" / "again";  // created with its ancestors
  export_prepared_diagnostics(state, dialog, chosen, std::chrono::system_clock::time_point(std::chrono::seconds(5)));
  EXPECT_TRUE(fs::exists(chosen / "Quorble-Diagnostics-5" / "b.json"));
  EXPECT_FALSE(dialog.prepared);
  EXPECT_FALSE(dialog.error);
  EXPECT_FALSE(state.show_diagnostics_export);
  ASSERT_EQ(state.toasts.size(), 1u);
  EXPECT_EQ(diagnostics_folder_name(std::chrono::system_clock::time_point(std::chrono::seconds(-10))),
            "Quorble-Diagnostics-0");
}

TEST(DiagnosticsExport, WithoutAPreparedBundleTheDialogShowsTheErrorAndTheEditorGoesOn) {
  test::TempDir dir;
  editor_state::EditorState state;
  state.ui_language = editor_state::UiLanguage::English;
  DiagnosticsExportState dialog;
  export_prepared_diagnostics(state, dialog, dir.path());
  ASSERT_TRUE(dialog.error.has_value());
  EXPECT_NE(dialog.error->find("no prepared diagnostics bundle"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// ---- automatic backup

TEST(AutoBackupGate, StopsForJobsCleanDocumentsScriptsAndGestures) {
  using editor_state::GesturePhase;
  const Instant start{};
  const auto later = start + std::chrono::seconds(300);
  struct Case {
    const char* name;
    BackupGateInputs in;
    BackupGate expected;
    bool check_moves;
  };
  const Case cases[] = {
      {"job running", {true, later, true, false, GesturePhase::Idle}, BackupGate::JobRunning, false},
      {"299.9 s", {false, start + std::chrono::milliseconds(299'900), true, false, GesturePhase::Idle},
       BackupGate::NotDue, false},
      {"clean", {false, later, false, false, GesturePhase::Idle}, BackupGate::Clean, true},
      {"script", {false, later, true, true, GesturePhase::Idle}, BackupGate::ScriptRunning, true},
      {"armed", {false, later, true, false, GesturePhase::Armed}, BackupGate::GestureActive, true},
      {"active", {false, later, true, false, GesturePhase::Active}, BackupGate::GestureActive, true},
      {"committed", {false, later, true, false, GesturePhase::Committed}, BackupGate::Proceed, true},
  };
  for (const auto& c : cases) {
    Instant last = start;
    EXPECT_EQ(check_backup_gate(c.in, last), c.expected) << c.name;
    EXPECT_EQ(last == c.in.now, c.check_moves) << c.name;
  }
  // The clock going back stops without moving the check.
  Instant last = later;
  EXPECT_EQ(check_backup_gate({false, start, true, false, GesturePhase::Idle}, last), BackupGate::NotDue);
  EXPECT_EQ(last, later);
}

TEST(AutoBackupJob, WritesASnapshotAndWakesTheLoop) {
  test::TempDir dir;
  auto application = api::session::Application::create();
  std::promise<void> woke;
  AutoBackupJobInput input{dir.path() / "Backups", application.session.project.detached_clone(), "doc-1",
                           std::nullopt, 42, 1'800'000'000'000ull, 9};
  auto job = start_auto_backup_job(std::move(input), [&] { woke.set_value(); });
  ASSERT_TRUE(job);
  auto [status, completion] = job->completions.receive_until(std::chrono::steady_clock::now() + std::chrono::seconds(20));
  ASSERT_EQ(status, ReceiveStatus::Ready);
  job->thread.join();
  EXPECT_EQ(woke.get_future().wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(completion->document_id, "doc-1");
  EXPECT_EQ(completion->job_id, 9u);
  ASSERT_TRUE(completion->result) << completion->result.error().display_text();
  EXPECT_TRUE(fs::exists(completion->result->project_path));
  EXPECT_EQ(completion->result->metadata.content_revision, 42u);
}

// ---- exit

TEST(BackupAtExit, AJobStillRunningAfterTheWaitIsDetachedAndLogged) {
  LogCapture log("quorble::app");
  auto [sender, receiver] = one_shot_channel<AutoBackupCompletion>();
  std::promise<void> release;
  auto released = release.get_future().share();
  std::optional<std::thread> job(std::thread([released, sender = std::move(sender)]() mutable { released.wait(); }));
  std::optional<OneShotReceiver<AutoBackupCompletion>> completions(std::move(receiver));
  std::uint64_t synced = 3;
  EXPECT_EQ(finish_backup_for_exit(job, completions, "doc", synced, std::chrono::milliseconds(50)),
            BackupAtExit::Detached);
  EXPECT_FALSE(job);
  EXPECT_FALSE(completions);
  EXPECT_EQ(synced, 3u);
  EXPECT_TRUE(log.contains("Automatic backup worker exceeded the shutdown deadline"));
  release.set_value();
}

TEST(BackupAtExit, ACompletionForTheCurrentDocumentRaisesTheSyncedRevisionOnly) {
  for (const std::string document : {"doc", "older-doc"}) {
    auto [sender, receiver] = one_shot_channel<AutoBackupCompletion>();
    std::optional<std::thread> job(std::thread([document, sender = std::move(sender)]() mutable {
      api::recovery::RecoveryCandidate written;
      (void)sender.send(AutoBackupCompletion{document, 5, 77, written});
    }));
    std::optional<OneShotReceiver<AutoBackupCompletion>> completions(std::move(receiver));
    std::uint64_t synced = 3;
    EXPECT_EQ(finish_backup_for_exit(job, completions, "doc", synced, std::chrono::seconds(5)),
              BackupAtExit::Completed);
    EXPECT_EQ(synced, document == "doc" ? 77u : 3u) << document;
  }
  // A worker that ends without sending is joined and reported.
  auto [sender, receiver] = one_shot_channel<AutoBackupCompletion>();
  std::optional<std::thread> job(std::thread([sender = std::move(sender)]() mutable {}));
  std::optional<OneShotReceiver<AutoBackupCompletion>> completions(std::move(receiver));
  std::uint64_t synced = 0;
  EXPECT_EQ(finish_backup_for_exit(job, completions, "doc", synced, std::chrono::seconds(5)),
            BackupAtExit::Disconnected);
}

TEST(ExitPreferences, KeepAnotherProcessesChangesExceptTheLanguage) {
  test::TempDir dir;
  api::storage::AppPaths paths;
  paths.config_dir = dir.path();
  paths.data_dir = paths.cache_dir = paths.backups_dir = paths.logs_dir = paths.temp_dir = dir.path();
  editor_state::UserPreferences theirs;
  theirs.ui_language = editor_state::UiLanguage::English;
  theirs.ui_scale = 1.5f;
  theirs.reduced_motion = true;
  ASSERT_TRUE(editor_state::save_preferences(theirs, paths));
  save_ui_language_for_exit(editor_state::UiLanguage::Japanese, paths);
  const auto stored = editor_state::load_preferences(paths);
  EXPECT_EQ(stored.ui_language, editor_state::UiLanguage::Japanese);
  EXPECT_FLOAT_EQ(stored.ui_scale, 1.5f);
  EXPECT_TRUE(stored.reduced_motion);
}

// ---- memory warning

TEST(MemoryWarningPoller, AWarningStartsOnceAndTheSystemIsReadAtMostOnceASecond) {
  std::vector<bool> readings{true, true, false, true};
  std::size_t reads = 0;
  MemoryWarningPoller poller([&] { return readings[std::min(reads++, readings.size() - 1)]; });
  const Instant t0{};
  EXPECT_TRUE(poller.poll(t0));
  EXPECT_FALSE(poller.poll(t0 + std::chrono::milliseconds(500)));  // not read
  EXPECT_EQ(reads, 1u);
  EXPECT_FALSE(poller.poll(t0 + std::chrono::seconds(1)));  // still under pressure
  EXPECT_FALSE(poller.poll(t0 + std::chrono::seconds(2)));  // over
  EXPECT_TRUE(poller.poll(t0 + std::chrono::seconds(3)));   // a new warning
  EXPECT_EQ(reads, 4u);
}

// ---- package saves

TEST(PackageSave, AnAbandonedSaveNeverReplacesANewerPackage) {
  auto order = std::make_shared<PackageSaveOrder>();
  auto application = api::session::Application::create();
  std::mutex mutex;
  std::condition_variable cv;
  bool first_started = false, release_first = false;
  std::vector<std::string> written;
  PackageWriter writer = [&](const core::Project&, const fs::path& destination, const std::set<std::uint64_t>& embed) {
    std::unique_lock lock(mutex);
    written.push_back(destination.string() + "#" + std::to_string(embed.size()));
    if (!first_started) {
      first_started = true;
      cv.notify_all();
      cv.wait(lock, [&] { return release_first; });
    }
    return PackageSaveResult(destination);
  };
  auto start = [&](const char* path, std::set<std::uint64_t> embed) {
    auto [sender, receiver] = one_shot_channel<PackageSaveResult>();
    EXPECT_TRUE(start_package_save(order, application.session.project.detached_clone(), path, std::move(embed),
                                   std::move(sender), writer));
    return std::move(receiver);
  };
  auto first = start("/tmp/share/a", {});
  {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return first_started; });
  }
  // Two newer requests for the same package file (the last spelled with
  // the extension the writer adds) while the first is still writing.
  auto second = start("/tmp/share/a", {1});
  auto third = start("/tmp/share/a.quorble", {1, 2});
  {
    std::lock_guard lock(mutex);
    release_first = true;
  }
  cv.notify_all();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  EXPECT_EQ(first.receive_until(deadline).first, ReceiveStatus::Ready);
  auto [second_status, second_result] = second.receive_until(deadline);
  ASSERT_EQ(second_status, ReceiveStatus::Ready);
  EXPECT_FALSE(*second_result);
  auto [third_status, third_result] = third.receive_until(deadline);
  ASSERT_EQ(third_status, ReceiveStatus::Ready);
  EXPECT_TRUE(*third_result);
  std::lock_guard lock(mutex);
  EXPECT_EQ(written, (std::vector<std::string>{"/tmp/share/a#0", "/tmp/share/a.quorble#2"}));
}

TEST(PackageSave, WritesARealPackageWithTheForcedExtension) {
  test::TempDir dir;
  auto application = api::session::Application::create();
  auto [sender, receiver] = one_shot_channel<PackageSaveResult>();
  ASSERT_TRUE(start_package_save(std::make_shared<PackageSaveOrder>(), application.session.project.detached_clone(),
                                 dir.path() / "shared.zip", {}, std::move(sender)));
  auto [status, result] = receiver.receive_until(std::chrono::steady_clock::now() + std::chrono::seconds(20));
  ASSERT_EQ(status, ReceiveStatus::Ready);
  ASSERT_TRUE(*result) << result->error();
  EXPECT_EQ(**result, dir.path() / "shared.quorble");
  EXPECT_TRUE(fs::exists(dir.path() / "shared.quorble"));
}

}  // namespace
}  // namespace quorble::app
