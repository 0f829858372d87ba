#include "ui/welcome/welcome_overlay.h"

#include <gtest/gtest.h>

#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "kit_harness.h"

namespace quorble::ui::welcome_overlay {
namespace {

TEST(WelcomeLayout, CardWidthAndColumnsFollowTheWindow) {
  struct Case {
    float window;
    float width;
    bool two_columns;
  };
  const Case cases[] = {{1000.0f, 940.0f, true}, {1400.0f, 940.0f, true}, {748.0f, 700.0f, true},
                        {700.0f, 652.0f, false}, {10.0f, 1.0f, false}};
  for (const auto& c : cases) {
    const CardLayout l = card_layout(c.window, 800.0f);
    EXPECT_EQ(l.width, c.width) << c.window;
    EXPECT_EQ(l.two_columns, c.two_columns) << c.window;
  }
}

TEST(WelcomeLayout, SampleTitlesDropOnlyTheLastExtension) {
  EXPECT_EQ(file_stem_title("/s/a.b.quorble"), "a.b");
  EXPECT_EQ(file_stem_title("/s/.hidden"), ".hidden");
  EXPECT_EQ(file_stem_title("/s/plain"), "plain");
  EXPECT_EQ(file_stem_title("/s/"), "/s/");
}

class WelcomeOverlay : public ::testing::Test {
 protected:
  void SetUp() override {
    state.ui_language = editor_state::UiLanguage::English;
    state.show_welcome = true;
  }
  void step() {
    h.step([&] { draw(h.ui(), comp, history, state, &record); });
  }
  testing::KitHarness h{1000.0f, 800.0f};
  core::Composition comp;
  command::CommandHistory history;
  editor_state::EditorState state;
  FrameRecord record;
};

TEST_F(WelcomeOverlay, ClickingASampleQueuesOneSampleOpen) {
  state.sample_projects = {"/samples/intro.demo.quorble", "/samples/other.quorble"};
  step();
  step();
  EXPECT_EQ(record.layout.width, 940.0f);
  EXPECT_TRUE(record.layout.two_columns);
  ASSERT_GE(record.first_sample_x, 0.0f);
  h.click(record.first_sample_x, record.first_sample_y, [&] { draw(h.ui(), comp, history, state, &record); });
  ASSERT_EQ(state.intents.size(), 1u);
  const auto* open = std::get_if<editor_state::editor_intent::OpenProject>(&state.intents[0]);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->path, "/samples/intro.demo.quorble");
  EXPECT_EQ(open->origin, 2);
  EXPECT_TRUE(state.show_welcome);
}

TEST_F(WelcomeOverlay, AtMostSixRecentProjectsAndOneColumnWhenNarrow) {
  for (int i = 0; i < 10; ++i) state.recent_projects.push_back("/p/r" + std::to_string(i) + ".quorble");
  h.set_size(700.0f, 800.0f);
  step();
  step();
  EXPECT_EQ(record.layout.width, 652.0f);
  EXPECT_FALSE(record.layout.two_columns);
  EXPECT_EQ(record.recent_cards, 6u);
  EXPECT_EQ(record.first_sample_x, -1.0f) << "no samples, no sample cards";
}

}  // namespace
}  // namespace quorble::ui::welcome_overlay
