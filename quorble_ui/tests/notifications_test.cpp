#include <gtest/gtest.h>

#include <chrono>

#include "frame_test_support.h"
#include "ui/notifications.h"
#include "ui/system/repaint.h"

namespace quorble::ui {
namespace {

using editor_state::EditorState;
using editor_state::ToastSeverity;
using namespace std::chrono_literals;

TEST(ToastOpacity, FadesInAndOutOverTheirTimes) {
  struct Case {
    float elapsed, duration, fade_in, fade_out, expected;
  };
  const Case cases[] = {
      {0.07f, 5.0f, 0.14f, 0.28f, 0.5f},  {4.86f, 5.0f, 0.14f, 0.28f, 0.5f}, {1.0f, 5.0f, 0.14f, 0.28f, 1.0f},
      {0.0f, 5.0f, 0.0f, 0.0f, 1.0f},     {6.0f, 5.0f, 0.14f, 0.28f, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(toast_opacity(c.elapsed, c.duration, c.fade_in, c.fade_out), c.expected, 1e-4) << c.elapsed;
  }
  EXPECT_EQ(faded({200, 100, 51, 255}, 0.5f), (theme::Color32{100, 50, 26, 128}));
}

class Notifications : public ::testing::Test {
 protected:
  testing::HeadlessUi ui{800.0f, 600.0f};
  EditorState state;

  void SetUp() override { state.ui_language = editor_state::UiLanguage::English; }
  void frame() {
    ui.frame([&] { draw_notifications(ui.toolkit(), state); });
  }
  std::vector<std::uint64_t> drawn_ids() {
    std::vector<std::uint64_t> ids;
    float last_y = -1.0f;
    for (const auto& card : last_toast_layout(ui.toolkit())) {
      EXPECT_GT(card.min_y, last_y);
      last_y = card.min_y;
      ids.push_back(card.id);
    }
    return ids;
  }
};

TEST_F(Notifications, EmptyListDrawsNothingAndAsksNoRepaint) {
  frame();
  EXPECT_TRUE(last_toast_layout(ui.toolkit()).empty());
  EXPECT_FALSE(system::pending_repaint_request(ui.toolkit()));
  state.push_toast_at(std::chrono::steady_clock::now() - 10s, ToastSeverity::Info, "old", 2.5f);
  frame();
  EXPECT_TRUE(state.toasts.empty());
  EXPECT_FALSE(system::pending_repaint_request(ui.toolkit()));
}

TEST_F(Notifications, StackReadsByRankThenAge) {
  state.push_toast(ToastSeverity::Error, "e", 7.0f);
  state.push_toast(ToastSeverity::Info, "i", 5.0f);
  state.push_toast(ToastSeverity::Warning, "w1", 5.0f);
  state.push_toast(ToastSeverity::Success, "s", 5.0f);
  state.push_toast(ToastSeverity::Warning, "w2", 5.0f);
  frame();
  frame();
  // Ids are given in push order: e 1, i 2, w1 3, s 4, w2 5; the older Warning above the newer.
  EXPECT_EQ(drawn_ids(), (std::vector<std::uint64_t>{2, 4, 3, 5, 1}));
  // Fading in: the next frame is asked for at once.
  EXPECT_EQ(system::pending_repaint_request(ui.toolkit()), std::chrono::nanoseconds{0});
}

TEST_F(Notifications, ClosingTheSecondCardRemovesExactlyThatToast) {
  state.push_toast(ToastSeverity::Info, "first", 5.0f);
  state.push_toast(ToastSeverity::Info, "second", 5.0f);
  state.push_toast(ToastSeverity::Info, "third", 5.0f);
  frame();
  frame();
  const auto cards = last_toast_layout(ui.toolkit());
  ASSERT_EQ(cards.size(), 3u);
  ui.move(cards[1].close_x, cards[1].close_y);
  frame();
  ui.button(0, true);
  frame();
  ui.button(0, false);
  frame();
  ASSERT_EQ(state.toasts.size(), 2u);
  EXPECT_EQ(state.toasts[0].message, "first");
  EXPECT_EQ(state.toasts[1].message, "third");
  frame();
  EXPECT_EQ(drawn_ids(), (std::vector<std::uint64_t>{cards[0].id, cards[2].id}));
}

TEST_F(Notifications, CardsStayInTheBottomRightCorner) {
  state.push_toast(ToastSeverity::Warning, "a message long enough to wrap over more than one line of the card", 5.0f);
  frame();
  frame();
  const auto cards = last_toast_layout(ui.toolkit());
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_NEAR(cards[0].max_x, 800.0f - 12.0f, 1.0f);
  EXPECT_NEAR(cards[0].max_y, 600.0f - 12.0f, 1.0f);
  EXPECT_NEAR(cards[0].max_x - cards[0].min_x, 324.0f, 1.0f);
}

TEST(PreferencesSaveResult, FailureShowsOneWarningForSevenSeconds) {
  EditorState state;
  state.ui_language = editor_state::UiLanguage::English;
  notify_preferences_save_result(state, std::nullopt);
  EXPECT_TRUE(state.toasts.empty());
  notify_preferences_save_result(state, std::string("disk full"));
  notify_preferences_save_result(state, std::string("disk full"));
  ASSERT_EQ(state.toasts.size(), 1u);
  EXPECT_EQ(state.toasts[0].severity, ToastSeverity::Warning);
  EXPECT_EQ(state.toasts[0].duration_secs, 7.0f);
  EXPECT_EQ(state.toasts[0].message,
            "Could not save preferences. Changes apply for this session but may be lost after restarting.");
}

}  // namespace
}  // namespace quorble::ui
