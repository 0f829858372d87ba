// The editor frame's UI pass: draw_ui over a layout in which every tab is
// open and visible, with eight toasts and a busy status bar. Goals: the whole
// pass (build and paint) under 4 ms; the frame's own work (docking layout
// and hit tests, menu bar, status bar, toasts) under 0.5 ms of it. The
// panels are stand-ins that only print their titles, so the build-only
// figure is the frame's own work.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "render/gpu_context.h"
#include "ui/dock/docking.h"
#include "ui/frame/frame_steps.h"
#include "ui/notifications.h"
#include "ui/renderer/painter.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"

namespace {

using namespace quorble;
using editor_state::DockLeaf;

// Every tab of the default layout in a group of its own, so every body draws.
editor_state::DockState every_tab_visible() {
  auto state = editor_state::create_default_dock_state();
  for (bool moved = true; moved;) {
    moved = false;
    auto& nodes = state.main_tree()->nodes;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const auto* leaf = std::get_if<DockLeaf>(&nodes[i]);
      if (!leaf || leaf->tabs.size() < 2) continue;
      ui::dock::DropTarget t;
      t.kind = ui::dock::DropTarget::Kind::Body;
      t.body = {0, i, (i % 2) ? ui::dock::DropZone::Below : ui::dock::DropZone::Right};
      ui::dock::move_tab(state, {0, i, 1}, t);
      moved = true;
      break;
    }
  }
  return state;
}

struct Fixture {
  ImGuiContext* imgui = nullptr;
  std::unique_ptr<ui::toolkit::Context> toolkit;
  core::Composition comp;
  command::CommandHistory history;
  editor_state::EditorState state;

  Fixture() {
    imgui = ImGui::CreateContext();
    ImGui::SetCurrentContext(imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1920, 1080);
    io.DeltaTime = 1.0f / 60.0f;
    io.Fonts->Build();
    toolkit = std::make_unique<ui::toolkit::Context>(imgui);
    ui::theme::apply_theme(*toolkit, ui::theme::AppTheme::dark_with_density(ui::theme::ThemeDensity{}));
    state.ui_language = editor_state::UiLanguage::English;
    state.dock_state = every_tab_visible();
    state.is_playing = true;
    state.frame.export_running = true;
    state.frame.pick_whip_active = true;
    state.frame.eyedropper_active = true;
    state.path_editing.editing = true;
    state.frame.status_hint = "status.ready";
    io.MousePos = ImVec2(700, 400);
  }
  ~Fixture() { ImGui::DestroyContext(imgui); }

  void refill_toasts() {
    const editor_state::ToastSeverity severities[] = {
        editor_state::ToastSeverity::Info, editor_state::ToastSeverity::Success,
        editor_state::ToastSeverity::Warning, editor_state::ToastSeverity::Error};
    while (state.toasts.size() < 8) {
      const std::size_t n = state.toasts.size();
      state.push_toast(severities[n % 4], "Toast number " + std::to_string(n) + " with a message to wrap", 30.0f);
    }
  }

  void build() {
    refill_toasts();
    ImGui::NewFrame();
    ui::frame::draw_ui_frame(*toolkit, comp, nullptr, state, history, 0, 1920, 1080, nullptr);
    ui::draw_notifications(*toolkit, state);
    ImGui::Render();
  }
};

void BM_DrawUiBuild(benchmark::State& bench) {
  Fixture f;
  f.build();
  for (auto _ : bench) f.build();
  bench.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
  bench.counters["groups"] = static_cast<double>(ui::dock::last_dock_layout(*f.toolkit).leaves.size());
}
BENCHMARK(BM_DrawUiBuild)->Unit(benchmark::kMicrosecond)->UseRealTime();

template <class T>
T must(tl::expected<T, std::string> r, const char* what) {
  if (!r) {
    std::fprintf(stderr, "%s: %s\n", what, r.error().c_str());
    std::abort();
  }
  return std::move(*r);
}

void BM_DrawUiBuildAndPaint(benchmark::State& bench) {
  Fixture f;
  auto context = must(render::GpuContext::create_headless(1920, 1080), "context");
  auto painter =
      must(ui::renderer::Painter::create(context->device, render::gpu::TextureFormat::Rgba8Unorm), "painter");
  if (!painter.upload_font_atlas(context->queue, *ImGui::GetIO().Fonts)) std::abort();
  auto target = context->device.create_texture({.label = "Bench Target",
                                                .size = {1920, 1080, 1},
                                                .format = render::gpu::TextureFormat::Rgba8Unorm,
                                                .usage = render::gpu::TextureUsage::RenderAttachment});
  auto view = target->create_view();
  f.build();
  for (auto _ : bench) {
    f.build();
    auto encoder = context->device.create_command_encoder("Bench");
    auto drawn = painter.draw(context->queue, *encoder, *view, ImGui::GetDrawData());
    auto commands = encoder->finish();
    (void)context->queue.submit(*commands);
    benchmark::DoNotOptimize(drawn);
    bench.PauseTiming();
    (void)context->device.poll(render::gpu::PollMode::Wait);
    bench.ResumeTiming();
  }
}
BENCHMARK(BM_DrawUiBuildAndPaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
