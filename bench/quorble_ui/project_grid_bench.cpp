// The project panel's thumbnail grid with 500 cards drawn in one frame, the
// debug report built from the live figures, and the thumbnail decode of a
// 24-megapixel JPEG (done once per asset revision on the UI thread). Goals:
// the grid and the report each under 1 ms of the 4 ms a busy editor
// window's UI frame may take.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "api/session/document_session.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/panels/hierarchy/debug_report.h"
#include "ui/panels/project/asset_thumbnails.h"
#include "ui/panels/project/project_grid.h"
#include "ui/panels/project/project_items.h"
#include "ui/renderer/user_textures.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"

namespace {

using namespace quorble;

class GridBenchTextures final : public ui::renderer::UserTextures {
 public:
  std::optional<ui::renderer::TextureId> create(std::string_view, std::uint32_t, std::uint32_t,
                                                std::span<const std::uint8_t>) override {
    return next_++;
  }
  void release(ui::renderer::TextureId) override {}

 private:
  ui::renderer::TextureId next_ = 1000;
};

struct GridBenchFixture {
  ImGuiContext* imgui = nullptr;
  std::unique_ptr<ui::toolkit::Context> toolkit;
  GridBenchTextures textures;
  editor_state::EditorState state;
  std::vector<core::ProjectAsset> assets;

  GridBenchFixture() {
    imgui = ImGui::CreateContext();
    ImGui::SetCurrentContext(imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1920, 1080);
    io.DeltaTime = 1.0f / 60.0f;
    io.Fonts->Build();
    toolkit = std::make_unique<ui::toolkit::Context>(imgui);
    ui::theme::apply_theme(*toolkit, ui::theme::AppTheme::dark_with_density(ui::theme::ThemeDensity{}));
    ui::renderer::set_user_textures(*toolkit, &textures);
    state.ui_language = editor_state::UiLanguage::English;
    state.project_panel.list_view = false;
    for (int i = 0; i < 500; ++i) {
      core::ProjectAsset a;
      a.id = static_cast<std::uint64_t>(i + 1);
      a.name = "Shot " + std::to_string(i) + ".png";
      a.asset_type = i % 2 == 0 ? core::AssetType::Image : core::AssetType::Video;
      if (i % 2 == 0) {
        a.metadata = core::ImageMetadata{};
      } else {
        a.metadata = core::VideoMetadata{.duration_secs = 12.5};
      }
      assets.push_back(a);
      // Every card has a thumbnail made already, as after the first frames.
      state.project_panel.thumbnail_cache[a.id] = {static_cast<std::uint64_t>(2000 + i), std::pair{256u, 144u}, 1, true};
    }
  }
  ~GridBenchFixture() { ImGui::DestroyContext(imgui); }

  void frame() {
    const ui::panels::project::ProjectItemList list(assets, state.document, state.project_panel);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1920, 1080));
    ImGui::Begin("##grid_bench_host", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ui::panels::project::draw_asset_thumbnail_grid(*toolkit, state, list);
    ImGui::End();
    ImGui::Render();
  }
};

void BM_ProjectGrid500Cards(benchmark::State& bench) {
  GridBenchFixture f;
  f.frame();
  for (auto _ : bench) f.frame();
}
BENCHMARK(BM_ProjectGrid500Cards)->Unit(benchmark::kMicrosecond);

void BM_DebugReportBuild(benchmark::State& bench) {
  core::Composition composition;
  for (int i = 0; i < 50; ++i) composition.create_entity("Layer " + std::to_string(i));
  editor_state::EditorState state;
  state.frame_stats.total_ms = 16.6;
  state.frame_stats.scene_ms = 4.2;
  for (const auto& t : ui::panels::hierarchy::kDebugPanelTabs) state.displayed_tab_draw_ms[t.tab] = 0.37;
  for (auto _ : bench) {
    auto report = ui::panels::hierarchy::debug_report(composition, state);
    benchmark::DoNotOptimize(report.data());
  }
}
BENCHMARK(BM_DebugReportBuild)->Unit(benchmark::kMicrosecond);

// A 6000 × 4000 JPEG made once by the ffmpeg tool; skipped without it.
void BM_ThumbnailDecode24MegapixelJpeg(benchmark::State& bench) {
  const auto dir = std::filesystem::temp_directory_path() / "quorble-thumb-bench";
  std::filesystem::create_directories(dir);
  const auto path = dir / "photo.jpg";
  if (!std::filesystem::exists(path)) {
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=size=6000x4000 -frames:v 1 -q:v 3 '" +
                                path.string() + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(path)) {
      bench.SkipWithError("ffmpeg could not make the sample JPEG");
      return;
    }
  }
  core::ProjectAsset asset;
  asset.id = 1;
  asset.asset_type = core::AssetType::Image;
  asset.metadata = core::ImageMetadata{};
  asset.file_path = path.string();
  for (auto _ : bench) {
    auto picture = ui::panels::project::decode_asset_thumbnail(asset);
    if (!picture) bench.SkipWithError("decode failed");
    benchmark::DoNotOptimize(picture);
  }
}
BENCHMARK(BM_ThumbnailDecode24MegapixelJpeg)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
