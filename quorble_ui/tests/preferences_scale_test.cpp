#include "ui/dialogs/preferences_scale.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "editor_state/editor_state.h"
#include "editor_state/preferences.h"

namespace quorble::ui::dialogs {
namespace {

namespace fs = std::filesystem;

class UiScaleChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("quorble_ui_scale_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    for (fs::path* p : {&paths.config_dir, &paths.data_dir, &paths.cache_dir, &paths.backups_dir, &paths.logs_dir,
                        &paths.temp_dir}) {
      *p = dir / "x";
    }
    paths.config_dir = dir / "config";
    fs::create_directories(paths.config_dir);
    state.ui_language = editor_state::UiLanguage::English;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  api::storage::AppPaths paths;
  editor_state::EditorState state;
};

TEST_F(UiScaleChoice, The85PercentButtonSavesManualAnd085) {
  choose_ui_scale(state, editor_state::UiScaleMode::Manual, 0.85f, paths);
  const auto saved = editor_state::load_preferences(paths);
  EXPECT_EQ(saved.ui_scale_mode, editor_state::UiScaleMode::Manual);
  EXPECT_FLOAT_EQ(saved.ui_scale, 0.85f);
  EXPECT_EQ(ui_scale_text(state), "85%");
}

TEST_F(UiScaleChoice, AutoKeepsTheScaleAndSavesItClamped) {
  state.ui_scale = 3.0f;
  choose_ui_scale(state, editor_state::UiScaleMode::Auto, state.ui_scale, paths);
  EXPECT_EQ(state.ui_scale, 3.0f) << "the editor state keeps the unclamped value";
  const auto saved = editor_state::load_preferences(paths);
  EXPECT_EQ(saved.ui_scale_mode, editor_state::UiScaleMode::Auto);
  EXPECT_FLOAT_EQ(saved.ui_scale, 2.0f);
  EXPECT_EQ(ui_scale_text(state), "Auto");
  state.ui_scale_mode = editor_state::UiScaleMode::Manual;
  state.ui_scale = 1.3f;
  EXPECT_EQ(ui_scale_text(state), "130%");
}

}  // namespace
}  // namespace quorble::ui::dialogs
