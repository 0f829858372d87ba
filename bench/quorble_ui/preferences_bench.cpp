// One frame of the preferences dialog's body with cache statistics shown
// (goal: under 0.3 ms of the 4 ms UI frame). Nothing is clicked, so no
// preferences file is written.

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>

#include "editor_state/editor_state.h"
#include "ui/dialogs/preferences_dialog.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/widgets.h"

namespace {

using namespace quorble::ui;

class PrefsBenchFrames {
 public:
  PrefsBenchFrames(float width, float height) : width_(width), height_(height) {
    imgui_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.Fonts->AddFontDefault();
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    io.Fonts->SetTexID(1);
    toolkit::install_key_map(io);
    context_ = std::make_unique<toolkit::Context>(imgui_);
    theme::apply_ui_scale(*context_, 1.0f);
  }
  ~PrefsBenchFrames() { ImGui::DestroyContext(imgui_); }

  template <class F>
  void frame(F&& body) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width_, height_);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    toolkit::bind_frame_input(*context_, {});
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width_, height_));
    ImGui::Begin("##prefs_bench", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    body(*context_);
    ImGui::End();
    ImGui::Render();
  }

 private:
  float width_;
  float height_;
  ImGuiContext* imgui_ = nullptr;
  std::unique_ptr<toolkit::Context> context_;
};

void BM_PreferencesDialogFrameWithStatistics(benchmark::State& bench) {
  PrefsBenchFrames frames(520.0f, 720.0f);
  quorble::editor_state::EditorState state;
  state.ui_language = quorble::editor_state::UiLanguage::English;
  state.render_cache_stats = quorble::editor_state::CacheStatsSnapshot{
      .content_textures = 120,
      .processed_textures = 40,
      .geometry = 300,
      .images = 12,
      .content_bytes = 900ull << 20,
      .processed_bytes = 300ull << 20,
      .layer_cache_budget = 4096ull << 20,
      .preview_gpu_bytes = 512ull << 20,
      .preview_ram_bytes = 2048ull << 20,
      .preview_cache_budget = 16384ull << 20,
      .disk_entries = 1000,
      .disk_bytes = 5000ull << 20,
      .disk_limit = 32768ull << 20,
      .preview_hits = 900,
      .preview_misses = 100};
  for (auto _ : bench) {
    frames.frame([&](toolkit::Context& ui) { dialogs::preferences_body(ui, state); });
  }
}
BENCHMARK(BM_PreferencesDialogFrameWithStatistics)->Unit(benchmark::kMicrosecond);

}  // namespace
