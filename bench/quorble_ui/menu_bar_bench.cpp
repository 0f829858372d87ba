// The menu bar: every menu's items with their enabled states and
// shortcuts, as a frame with a pull-down open evaluates them, and a drawn
// frame of the bar with the File menu open.

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>

#include "api/hotkeys/hotkeys_config.h"
#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/system/menu_bar.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/widgets.h"

namespace {

using namespace quorble;
namespace menu_bar = ui::system::menu_bar;

editor_state::EditorState busy_state() {
  editor_state::EditorState state;
  state.ui_language = editor_state::UiLanguage::English;
  state.hotkeys = api::hotkeys::default_hotkeys_config();
  state.document.active_composition = 1;
  state.selection.primary = core::EntityId{};
  for (int i = 0; i < 10; ++i) state.recent_projects.emplace_back("/home/user/projects/Show " + std::to_string(i) + ".quorble");
  return state;
}

void BM_MenuBarEveryMenusItems(benchmark::State& bench) {
  const editor_state::EditorState state = busy_state();
  command::CommandHistory history;
  constexpr menu_bar::MenuId kAll[] = {menu_bar::MenuId::File,        menu_bar::MenuId::Edit,
                                       menu_bar::MenuId::Help,        menu_bar::MenuId::Composition,
                                       menu_bar::MenuId::View,        menu_bar::MenuId::OpenRecent,
                                       menu_bar::MenuId::ProxySettings, menu_bar::MenuId::Panels};
  for (auto _ : bench) {
    std::size_t enabled = 0;
    for (menu_bar::MenuId m : kAll) {
      for (const auto& item : menu_bar::menu_items(m, state, &history)) enabled += item.enabled ? 1 : 0;
    }
    benchmark::DoNotOptimize(enabled);
  }
}
BENCHMARK(BM_MenuBarEveryMenusItems);

void BM_MenuBarFrameWithFileMenuOpen(benchmark::State& bench) {
  ImGuiContext* imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.Fonts->AddFontDefault();
  unsigned char* px = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
  io.Fonts->SetTexID(1);
  ui::toolkit::install_key_map(io);
  auto context = std::make_unique<ui::toolkit::Context>(imgui);
  ui::theme::apply_ui_scale(*context, 1.0f);
  editor_state::EditorState state = busy_state();
  core::Composition composition;
  command::CommandHistory history;
  int frame = 0;
  const auto draw = [&] {
    io.DisplaySize = ImVec2(1280.0f, 800.0f);
    io.DeltaTime = 1.0f / 60.0f;
    // The first frames click the File title open; it then stays open.
    io.MousePos = ImVec2(12.0f, 8.0f);
    io.MouseDown[0] = frame == 1;
    ++frame;
    ImGui::NewFrame();
    ui::toolkit::bind_frame_input(*context, {});
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1280.0f, 24.0f));
    ImGui::Begin("##bar", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_MenuBar);
    menu_bar::draw_menu_bar(*context, state.ui_language, state, composition, history);
    ImGui::End();
    ImGui::Render();
  };
  for (int i = 0; i < 4; ++i) draw();
  for (auto _ : bench) draw();
  bench.counters["menu_open"] = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId) ? 1 : 0;
  ImGui::DestroyContext(imgui);
}
BENCHMARK(BM_MenuBarFrameWithFileMenuOpen);

}  // namespace
