// Exit with every worker busy (goal: under 3 s), and the automatic backup
// of a 200-layer project: what the frame that starts it pays on the main
// thread (the project copy and the thread start), and the snapshot the job
// writes off the main thread.

#include <benchmark/benchmark.h>

#include <future>

#include "api/session/application.h"
#include "app/auto_backup.h"
#include "app_harness.h"
#include "core/composition/composition.h"
#include "test_support.h"

namespace quorble::app::testing {
namespace {

api::session::Application application_with_layers(int count) {
  api::session::Application app = api::session::Application::create();
  core::Composition& comp = app.session.project.compositions.at(*app.session.active_composition);
  for (int i = 0; i < count; ++i) comp.create_entity("Layer " + std::to_string(i));
  return app;
}

AutoBackupJobInput backup_input(const api::session::Application& app, const std::filesystem::path& dir,
                                std::uint64_t revision) {
  return {dir / "Backups", app.session.project.detached_clone(), "bench-doc", std::nullopt, revision,
          1'800'000'000'000ull + revision, revision};
}

void BM_AutoBackupStartOnTheMainThread200Layers(benchmark::State& state) {
  test::TempDir dir;
  const auto app = application_with_layers(200);
  std::uint64_t revision = 1;
  for (auto _ : state) {
    auto job = start_auto_backup_job(backup_input(app, dir.path(), revision++), {});
    state.PauseTiming();
    if (job) {
      (void)job->completions.receive_until(std::chrono::steady_clock::now() + std::chrono::seconds(30));
      job->thread.join();
    } else {
      state.SkipWithError(job.error().c_str());
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AutoBackupStartOnTheMainThread200Layers)->Unit(benchmark::kMicrosecond);

void BM_AutoBackupSnapshotOffTheMainThread200Layers(benchmark::State& state) {
  test::TempDir dir;
  const auto app = application_with_layers(200);
  std::uint64_t revision = 1;
  for (auto _ : state) {
    auto job = start_auto_backup_job(backup_input(app, dir.path(), revision++), {});
    if (!job) {
      state.SkipWithError(job.error().c_str());
      break;
    }
    auto [status, completion] =
        job->completions.receive_until(std::chrono::steady_clock::now() + std::chrono::seconds(30));
    job->thread.join();
    if (status != ReceiveStatus::Ready || !completion->result) {
      state.SkipWithError("the snapshot was not written");
      break;
    }
  }
}
BENCHMARK(BM_AutoBackupSnapshotOffTheMainThread200Layers)->Unit(benchmark::kMillisecond);

void BM_ShutdownWithEveryWorkerBusy(benchmark::State& state) {
  if (const char* why = app_harness_unavailable()) {
    state.SkipWithError(why);
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto h = std::make_unique<AppHarness>();
    if (!h->error.empty()) {
      state.SkipWithError(h->error.c_str());
      break;
    }
    h->step();
    std::promise<void> release;
    auto released = release.get_future().share();
    auto [backup_sender, backup_receiver] = one_shot_channel<AutoBackupCompletion>();
    h->app().backup_job.emplace([released, sender = std::move(backup_sender)]() mutable { released.wait(); });
    h->app().backup_completions.emplace(std::move(backup_receiver));
    auto [package_sender, package_receiver] = one_shot_channel<PackageSaveResult>();
    (void)start_package_save(
        h->app().package_save_order, h->app().application.session.project.detached_clone(), "/tmp/never.quorble", {},
        std::move(package_sender),
        [released](const core::Project&, const std::filesystem::path& path, const std::set<std::uint64_t>&) {
          released.wait();
          return PackageSaveResult(path);
        });
    h->app().package_save.receiver.emplace(std::move(package_receiver));
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = h->window_id();
    h->push(close);
    state.ResumeTiming();
    benchmark::DoNotOptimize(h->pump());
    state.PauseTiming();
    release.set_value();
    h.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShutdownWithEveryWorkerBusy)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorble::app::testing
