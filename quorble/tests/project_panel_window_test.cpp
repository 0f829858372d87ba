// The project panel in the editor window: synthetic pointer events on its
// rows, checks on the document the application keeps.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app_harness.h"
#include "export/coordinator/coordinator.h"
#include "test_support.h"
#include "ui/panels/project/project_items.h"

namespace quorble::app {
namespace {

using testing::AppHarness;
using testing::app_harness_unavailable;

#define SKIP_WITHOUT_DISPLAY() \
  if (const char* why = app_harness_unavailable()) GTEST_SKIP() << why

void project_window_dump(const render::RgbaImage& image, const std::string& name) {
  const char* folder = std::getenv("QUORBLE_APP_TEST_DUMP");
  if (!folder || image.pixels.empty()) return;
  (void)export_::coordinator::write_png_frame(std::filesystem::path(folder) / (name + ".png"), image.pixels.data(),
                                              image.width, image.height);
}

void project_window_pointer(AppHarness& h, int x, int y, std::optional<bool> down) {
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = x;
  move.motion.y = y;
  h.push(move);
  if (!down) return;
  SDL_Event button{};
  button.type = *down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  button.button.button = SDL_BUTTON_LEFT;
  button.button.state = *down ? SDL_PRESSED : SDL_RELEASED;
  button.button.clicks = 1;
  button.button.x = x;
  button.button.y = y;
  h.push(button);
}

void project_window_create_folder(AppHarness& h, std::string name, std::optional<std::uint64_t> parent) {
  h.app().state.intents.emplace_back(editor_state::editor_intent::ProjectMutation{
      api::session::mutation::CreateDirectory{std::move(name), parent}, std::nullopt});
  h.step();
}

TEST(ProjectPanelWindow, DraggingARowOntoAFolderRowMovesTheSelection) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  project_window_create_folder(h, "Alpha", std::nullopt);
  project_window_create_folder(h, "Beta", std::nullopt);
  auto frame = h.step();
  project_window_dump(frame.ui, "project_panel_folders");
  const auto& dirs = h.app().state.document.directories;
  ASSERT_EQ(dirs.size(), 2u);
  const std::uint64_t alpha = dirs[0].name == "Alpha" ? dirs[0].id : dirs[1].id;
  const std::uint64_t beta = dirs[0].name == "Alpha" ? dirs[1].id : dirs[0].id;
  // The project tab of the default layout: its first rows' centres.
  const int x = 30;
  const int row0 = 118;
  const int row_h = 23;
  // Press on Beta (the second row), drag onto Alpha (the first), release.
  project_window_pointer(h, x, row0 + row_h, true);
  h.step();
  for (int step = 1; step <= 4; ++step) {
    project_window_pointer(h, x, row0 + row_h - step * row_h / 4, std::nullopt);
    h.step();
  }
  frame = h.step();
  project_window_dump(frame.ui, "project_panel_dragging");
  project_window_pointer(h, x, row0, false);
  h.step();
  frame = h.step();
  project_window_dump(frame.ui, "project_panel_dropped");
  const auto& after = h.app().state.document.directories;
  ASSERT_EQ(after.size(), 2u);
  for (const auto& d : after) {
    if (d.id == beta) EXPECT_EQ(d.parent_id, alpha);
  }
  EXPECT_FALSE(h.app().state.project_panel.dragged_items.has_value());
}

}  // namespace
}  // namespace quorble::app
