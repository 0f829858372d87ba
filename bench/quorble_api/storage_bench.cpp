// Settings writes and crash-recovery snapshots, with their device flushes:
// both run while the user works (a preference change, the automatic backup),
// so their cost decides how often they may run.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "api/recovery/repository.h"
#include "api/storage/json_store.h"
#include "core/base/atomic_file.h"

namespace {

namespace fs = std::filesystem;
using namespace quorble;

struct Prefs {
  std::string theme = "dark";
  std::uint32_t ui_scale_percent = 100;
  std::string last_export_folder = "/home/user/exports";
};

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "quorble-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A project document of a given size whose version and revision read back.
class SizedProjectFormat final : public api::recovery::ProjectFormat {
 public:
  tl::expected<api::recovery::ProjectInspection, api::recovery::ProjectLoadFailure> inspect_project(
      const fs::path&) const override {
    return api::recovery::ProjectInspection{api::recovery::kProjectSchemaVersion, std::nullopt};
  }
  tl::expected<std::uint64_t, api::recovery::ProjectLoadFailure> read_project_revision(const fs::path&) const override {
    return 1;
  }
};

}  // namespace

namespace quorble::api::storage {
template <>
struct JsonStoreCodec<Prefs> {
  static void write(core::JsonWriter& w, const Prefs& p) {
    w.begin_object();
    w.member("theme", p.theme);
    w.member("ui_scale_percent", p.ui_scale_percent);
    w.member("last_export_folder", p.last_export_folder);
    w.end_object();
  }
  static core::JsonResult<Prefs> read(const core::Json&) { return Prefs{}; }
};
}  // namespace quorble::api::storage

namespace {

void BM_SettingsSave(benchmark::State& state) {
  ScratchFolder dir;
  const api::storage::AtomicJsonStore<Prefs> store{dir.path() / "preferences.json", {}, 1};
  const Prefs prefs;
  for (auto _ : state) {
    auto r = store.save(prefs);
    if (!r) state.SkipWithError(r.error().display_text().c_str());
  }
}
BENCHMARK(BM_SettingsSave)->Unit(benchmark::kMicrosecond);

void BM_RecoverySnapshot5MB(benchmark::State& state) {
  ScratchFolder dir;
  const SizedProjectFormat format;
  api::recovery::RecoveryRepository repo = api::recovery::RecoveryRepository::in(dir.path() / "Backups", format);
  const std::string project(5u * 1024 * 1024, ' ');
  auto save = [&](const std::string& path) -> tl::expected<void, std::string> {
    if (auto r = core::atomic_write_file(path, project); !r) return tl::unexpected(r.error().io.text());
    return {};
  };
  std::uint64_t created = 1'800'000'000'000ull;
  for (auto _ : state) {
    api::recovery::RecoverySnapshotRequest request{save, "doc", "0.1.0", std::nullopt, created, created};
    ++created;
    auto r = repo.write_snapshot(request);
    if (!r) state.SkipWithError(r.error().display_text().c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(project.size()));
}
BENCHMARK(BM_RecoverySnapshot5MB)->Unit(benchmark::kMillisecond);

}  // namespace
