// The project panel's per-frame list build: filter, sort, folder levels and
// flattening of 5,000 items in 200 folders, rebuilt from scratch as every
// drawn frame does.

#include <benchmark/benchmark.h>

#include <string>

#include "api/session/document_session.h"
#include "editor_state/project_panel.h"
#include "ui/panels/project/project_items.h"

namespace {

using namespace quorble;

struct ProjectListBenchData {
  std::vector<core::ProjectAsset> assets;
  api::session::DocumentView view;
  editor_state::ProjectPanelState panel;
};

ProjectListBenchData project_list_bench_data() {
  ProjectListBenchData d;
  constexpr int kFolders = 200;
  for (int f = 0; f < kFolders; ++f) {
    core::ProjectDirectory dir;
    dir.id = static_cast<std::uint64_t>(f + 1);
    dir.name = "Folder " + std::to_string(f * 7919 % 1000);
    if (f >= 20) dir.parent_id = static_cast<std::uint64_t>(f % 20 + 1);
    d.view.directories.push_back(dir);
    d.panel.expanded_folders.insert(dir.id);
  }
  for (int i = 0; i < 4900; ++i) {
    core::ProjectAsset a;
    a.id = static_cast<std::uint64_t>(i + 1);
    a.name = (i % 3 == 0 ? "Clip " : i % 3 == 1 ? "Été " : "shot_") + std::to_string(i * 104729 % 10007) + ".mp4";
    a.asset_type = static_cast<core::AssetType>(i % 3);
    a.imported_at = "2026-01-" + std::to_string(10 + i % 20);
    d.assets.push_back(a);
    if (i % 5 != 0) d.view.item_directories[core::ProjectItemRef::asset(a.id)] = static_cast<std::uint64_t>(i % kFolders + 1);
  }
  for (std::uint32_t c = 1; c <= 100; ++c) {
    api::session::CompositionSummary s;
    s.id = c;
    s.name = "Comp " + std::to_string(c);
    d.view.compositions.push_back(s);
  }
  return d;
}

void BM_ProjectListBuild(benchmark::State& bench) {
  auto d = project_list_bench_data();
  d.panel.list_view = true;
  d.panel.sort_column = static_cast<std::uint8_t>(bench.range(0));
  if (bench.range(1) != 0) d.panel.filter_text = "CLIP 1";
  for (auto _ : bench) {
    const ui::panels::project::ProjectItemList list(d.assets, d.view, d.panel);
    auto ids = list.visible_ids();
    benchmark::DoNotOptimize(ids.data());
  }
}
BENCHMARK(BM_ProjectListBuild)->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({0, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
