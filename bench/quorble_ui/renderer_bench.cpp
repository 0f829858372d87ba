// The UI painter's CPU time for a busy frame (goal: under 1 ms of the 4 ms
// UI frame) and a font-atlas rebuild as at a UI scale change (goal: under
// 150 ms).
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>

#include "render/gpu_context.h"
#include "ui/renderer/fonts.h"
#include "ui/renderer/painter.h"
#include "ui/theme/tokens.h"

namespace {

using namespace quorble;

template <class T>
T must_ok(tl::expected<T, std::string> r, const char* what) {
  if (!r) {
    std::fprintf(stderr, "%s: %s\n", what, r.error().c_str());
    std::abort();
  }
  return std::move(*r);
}

// About 30,000 vertices in 300 draw commands: each command its own clip
// rectangle around a 50-segment anti-aliased filled circle (100 vertices).
void build_busy_frame() {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1920, 1080);
  io.DeltaTime = 1.0f / 60.0f;
  ImGui::NewFrame();
  ImDrawList* d = ImGui::GetForegroundDrawList();
  for (int i = 0; i < 300; ++i) {
    const float x = static_cast<float>((i % 20) * 90);
    const float y = static_cast<float>((i / 20) * 70);
    d->PushClipRect(ImVec2(x, y), ImVec2(x + 88, y + 68));
    d->AddCircleFilled(ImVec2(x + 44, y + 34), 30.0f, IM_COL32(200, 100, 50, 255), 50);
    d->PopClipRect();
  }
  ImGui::Render();
}

void BM_PainterBusyFrame(benchmark::State& state) {
  auto context = must_ok(render::GpuContext::create_headless(1920, 1080), "context");
  auto painter = must_ok(ui::renderer::Painter::create(context->device, render::gpu::TextureFormat::Rgba8Unorm), "painter");
  ImGuiContext* imgui = ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::GetIO().Fonts->Build();
  (void)must_ok(tl::expected<int, std::string>(painter.upload_font_atlas(context->queue, *ImGui::GetIO().Fonts)
                                                .map([] { return 0; })),
             "atlas");
  auto target = context->device.create_texture({.label = "Bench Target",
                                                .size = {1920, 1080, 1},
                                                .format = render::gpu::TextureFormat::Rgba8Unorm,
                                                .usage = render::gpu::TextureUsage::RenderAttachment});
  auto view = target->create_view();
  build_busy_frame();
  const ImDrawData* data = ImGui::GetDrawData();
  for (auto _ : state) {
    auto encoder = context->device.create_command_encoder("Bench");
    auto drawn = painter.draw(context->queue, *encoder, *view, data);
    auto commands = encoder->finish();
    (void)context->queue.submit(*commands);
    benchmark::DoNotOptimize(drawn);
    state.PauseTiming();
    (void)context->device.poll(render::gpu::PollMode::Wait);
    state.ResumeTiming();
  }
  state.counters["vertices"] = static_cast<double>(painter.stats().vertices);
  state.counters["draw_calls"] = static_cast<double>(painter.stats().draw_calls);
  ImGui::DestroyContext(imgui);
}
BENCHMARK(BM_PainterBusyFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FontAtlasRebuildAtScaleChange(benchmark::State& state) {
  const auto files = ui::renderer::find_ui_fonts();
  // Latin, the kana and a few hundred kanji, as the UI's texts use.
  std::vector<uint32_t> code_points;
  for (uint32_t c = 0x3041; c <= 0x30FF; ++c) code_points.push_back(c);
  for (uint32_t c = 0x4E00; c < 0x4E00 + 600; ++c) code_points.push_back(c);
  code_points.push_back(0x1F3AC);
  ImFontAtlas atlas;
  float scale = 1.0f;
  for (auto _ : state) {
    scale = scale == 1.0f ? 1.25f : 1.0f;
    benchmark::DoNotOptimize(ui::renderer::build_font_atlas(atlas, files, {13.0f * scale, code_points}));
  }
}
BENCHMARK(BM_FontAtlasRebuildAtScaleChange)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the renderer bakes at a scale change: every text style's size (and
// the detail size), proportional and monospace.
void BM_FontAtlasRebuildAllTextStylesAtScaleChange(benchmark::State& state) {
  const auto files = ui::renderer::find_ui_fonts();
  std::vector<uint32_t> code_points;
  for (uint32_t c = 0x3041; c <= 0x30FF; ++c) code_points.push_back(c);
  for (uint32_t c = 0x4E00; c < 0x4E00 + 600; ++c) code_points.push_back(c);
  code_points.push_back(0x1F3AC);
  ImFontAtlas atlas;
  float scale = 1.0f;
  for (auto _ : state) {
    scale = scale == 1.0f ? 1.25f : 1.0f;
    const ui::theme::ThemeDensity d = ui::theme::ThemeDensity::for_scale(scale);
    using ui::theme::FontFamily;
    const ui::theme::FontId fonts[] = {{d.small_text_size, FontFamily::Proportional},
                                       {d.body_text_size, FontFamily::Proportional},
                                       {d.body_text_size, FontFamily::Monospace},
                                       {d.heading_text_size, FontFamily::Proportional},
                                       {d.caption_text_size, FontFamily::Proportional}};
    benchmark::DoNotOptimize(ui::renderer::build_font_atlas(atlas, files, fonts, code_points));
  }
}
BENCHMARK(BM_FontAtlasRebuildAllTextStylesAtScaleChange)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"

namespace {

// Widgets ask for the theme hundreds of times per frame (goal: under 100 ns).
void BM_ThemeLookup(benchmark::State& state) {
  quorble::ui::toolkit::Context context;
  quorble::ui::theme::apply_theme(context, quorble::ui::theme::AppTheme::constant_tokens({}));
  for (auto _ : state) {
    benchmark::DoNotOptimize(quorble::ui::theme::theme(context));
  }
}
BENCHMARK(BM_ThemeLookup);

}  // namespace
