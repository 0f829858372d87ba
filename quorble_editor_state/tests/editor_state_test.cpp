#include "editor_state/editor_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_support.h"

namespace quorble::editor_state {
namespace {

namespace intent = api::session::intent;
using std::chrono::milliseconds;

const MonotonicInstant kStart = MonotonicInstant{} + std::chrono::hours(1);

std::vector<std::string> messages(const EditorState& s) {
  std::vector<std::string> out;
  for (const auto& t : s.toasts) out.push_back(t.message);
  return out;
}

TEST(ToastTest, DuplicatesAndBlankTextsAreNotQueued) {
  EditorState s;
  s.push_toast_at(kStart, ToastSeverity::Info, "Saved", 0.0f);
  s.push_toast_at(kStart, ToastSeverity::Info, "Saved", 0.0f);
  s.push_toast_at(kStart, ToastSeverity::Warning, "Saved", 0.0f);
  s.push_toast_at(kStart, ToastSeverity::Error, " \n\u3000 ", 0.0f);
  s.push_toast_at(kStart, ToastSeverity::Error, "  padded  ", 0.0f);
  EXPECT_EQ(messages(s), (std::vector<std::string>{"Saved", "Saved", "  padded  "}));
  EXPECT_EQ(s.toasts[2].id, 3u);
  EXPECT_EQ(s.next_toast_id, 4u);
}

TEST(ToastTest, DurationFollowsLengthSeverityAndRequest) {
  struct Case {
    ToastSeverity severity;
    std::size_t characters;
    float requested;
    float expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {ToastSeverity::Error, 100, 1.0f, 7.0f},   // 100 / 25 + 2 = 6, raised to 7
      {ToastSeverity::Info, 400, 0.0f, 15.0f},   // 18, capped at 15
      {ToastSeverity::Info, 10, 60.0f, 30.0f},   // requests are capped at 30
      {ToastSeverity::Info, 10, 10.0f, 10.0f},
      {ToastSeverity::Warning, 10, nan, 5.0f},   // not a number: the base
      {ToastSeverity::Success, 10, std::numeric_limits<float>::infinity(), 2.5f},
  };
  for (const Case& c : cases) {
    EditorState s;
    // Characters, not bytes: each "é" is two bytes.
    std::string message;
    for (std::size_t i = 0; i < c.characters; ++i) message += "\xC3\xA9";
    s.push_toast_at(kStart, c.severity, message, c.requested);
    ASSERT_EQ(s.toasts.size(), 1u);
    EXPECT_FLOAT_EQ(s.toasts[0].duration_secs, c.expected) << c.characters;
  }
}

TEST(ToastTest, AFullQueueEvictsTheOldestOfTheLowestRank) {
  const auto fill = [](EditorState& s, ToastSeverity severity) {
    for (int i = 0; i < 8; ++i) s.push_toast_at(kStart, severity, "t" + std::to_string(i), 0.0f);
  };
  {
    EditorState s;
    fill(s, ToastSeverity::Warning);
    s.push_toast_at(kStart, ToastSeverity::Info, "new", 0.0f);
    EXPECT_EQ(s.toasts.size(), 8u);
    EXPECT_EQ(s.toasts.back().message, "t7");
    s.push_toast_at(kStart, ToastSeverity::Error, "error", 0.0f);
    EXPECT_EQ(messages(s).front(), "t1");
    EXPECT_EQ(s.toasts.back().message, "error");
  }
  {
    EditorState s;
    fill(s, ToastSeverity::Warning);
    s.toasts[3].severity = ToastSeverity::Success;
    s.toasts[5].severity = ToastSeverity::Info;
    s.push_toast_at(kStart, ToastSeverity::Info, "new", 0.0f);
    EXPECT_EQ(messages(s), (std::vector<std::string>{"t0", "t1", "t2", "t4", "t5", "t6", "t7", "new"}));
  }
}

TEST(ToastTest, ExpiredToastsLeaveBeforeANewOneIsQueued) {
  EditorState s;
  s.push_toast_at(kStart, ToastSeverity::Info, "short", 0.0f);      // 2.5 s
  s.push_toast_at(kStart, ToastSeverity::Warning, "longer", 0.0f);  // 5 s
  s.push_toast_at(kStart + milliseconds(2500), ToastSeverity::Warning, "later", 0.0f);
  EXPECT_EQ(messages(s), (std::vector<std::string>{"longer", "later"}));
  // A clock reading earlier than a toast's creation counts as age 0.
  s.expire_toasts(kStart);
  EXPECT_EQ(s.toasts.size(), 2u);
  s.expire_toasts(kStart + milliseconds(5000));
  EXPECT_EQ(messages(s), std::vector<std::string>{"later"});
}

TEST(ToastTest, DisplayOrderIsByRankThenAge) {
  EditorState s;
  s.push_toast_at(kStart, ToastSeverity::Error, "e1", 0.0f);
  s.push_toast_at(kStart, ToastSeverity::Success, "s2", 0.0f);
  s.push_toast_at(kStart, ToastSeverity::Warning, "w3", 0.0f);
  s.push_toast_at(kStart, ToastSeverity::Info, "i4", 0.0f);
  std::vector<std::string> shown;
  for (const ToastNotification* t : toasts_in_display_order(s.toasts)) shown.push_back(t->message);
  EXPECT_EQ(shown, (std::vector<std::string>{"s2", "i4", "w3", "e1"}));
}

TEST(PlaybackRequestTest, SeeksCollapseAndASeekToTheCurrentTimeIsDropped) {
  EditorState s;
  s.current_time = 2.0;
  s.request_playback(intent::Seek{2.0});
  EXPECT_TRUE(s.playback_intents.empty());
  EXPECT_FALSE(s.repaint_requested);
  s.request_playback(intent::Seek{1.0});
  s.request_playback(intent::Seek{2.0});
  ASSERT_EQ(s.playback_intents.size(), 1u);
  EXPECT_EQ(std::get<intent::Seek>(s.playback_intents[0]).time, 2.0);
  EXPECT_TRUE(s.repaint_requested);
  s.request_playback(intent::SetPlaying{true});
  s.request_playback(intent::Seek{3.0});
  EXPECT_EQ(s.playback_intents.size(), 3u);
}

using Range = std::optional<std::pair<double, double>>;

TEST(InOutRangeTest, RangesAreClampedToTheComposition) {
  struct Case {
    Range range;
    double duration;
    Range stored;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {std::pair{-3.0, 25.0}, 10.0, std::pair{0.0, 10.0}},
      {std::pair{2.0, 1.0}, 10.0, std::nullopt},
      {std::pair{1.0, 1.0}, 10.0, std::nullopt},
      {std::pair{1.0, 5.0}, 0.0, std::nullopt},
      {std::pair{1.0, 5.0}, nan, std::nullopt},
      {std::pair{nan, 5.0}, 10.0, std::nullopt},
      {std::pair{1.0, 5.0}, 10.0, std::pair{1.0, 5.0}},
  };
  for (const Case& c : cases) {
    EditorState s;
    s.timeline.in_out_range = std::pair{7.0, 8.0};
    s.set_in_out_range(c.range, c.duration);
    EXPECT_EQ(s.timeline.in_out_range, c.stored);
    // Not looping: nothing queued.
    EXPECT_TRUE(s.playback_intents.empty());
  }
}

TEST(InOutRangeTest, LoopingQueuesTheLoopRangeThatFollows) {
  struct Case {
    Range range;
    double duration;
    Range loop;
  };
  const Case cases[] = {
      {std::pair{1.0, 4.0}, 8.0, std::pair{1.0, 4.0}},
      {std::nullopt, 8.0, std::pair{0.0, 8.0}},
      {std::nullopt, 0.0, std::nullopt},
  };
  for (const Case& c : cases) {
    EditorState s;
    s.timeline.loop_enabled = true;
    s.set_in_out_range(c.range, c.duration);
    ASSERT_EQ(s.playback_intents.size(), 1u);
    if (c.loop) {
      const auto& set = std::get<intent::SetLoopRange>(s.playback_intents[0]);
      EXPECT_EQ(std::pair(set.start, set.end), *c.loop);
    } else {
      EXPECT_TRUE(std::holds_alternative<intent::ClearLoopRange>(s.playback_intents[0]));
    }
    EXPECT_TRUE(s.repaint_requested);
  }
}

TEST(InOutRangeTest, ADurationChangeResyncsTheLoopOnlyWhenItDiffers) {
  EditorState s;
  s.timeline.loop_enabled = true;
  s.timeline.in_out_range = std::pair{5.0, 9.0};
  // The duration shrank below the in point: loop the whole composition and
  // keep the stored range.
  s.loop_range = std::pair{5.0, 9.0};
  s.sync_loop_range_for_duration(4.0);
  ASSERT_EQ(s.playback_intents.size(), 1u);
  const auto& set = std::get<intent::SetLoopRange>(s.playback_intents[0]);
  EXPECT_EQ(std::pair(set.start, set.end), std::pair(0.0, 4.0));
  EXPECT_EQ(s.timeline.in_out_range, (std::pair{5.0, 9.0}));

  s.playback_intents.clear();
  s.loop_range = std::pair{0.0, 4.0};
  s.sync_loop_range_for_duration(4.0);
  EXPECT_TRUE(s.playback_intents.empty());

  s.timeline.loop_enabled = false;
  s.sync_loop_range_for_duration(4.0);
  ASSERT_EQ(s.playback_intents.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<intent::ClearLoopRange>(s.playback_intents[0]));
}

TEST(HistoryOperationTest, TheProjectPanelUndoesProjectMutations) {
  EditorState s;
  s.emit_history_operation(HistoryOperation::Undo);
  s.focused_panel = Tab::ProjectPanel;
  s.emit_history_operation(HistoryOperation::Redo);
  ASSERT_EQ(s.intents.size(), 2u);
  EXPECT_EQ(std::get<editor_intent::History>(s.intents[0]), (editor_intent::History{true, HistoryOperation::Undo}));
  EXPECT_EQ(std::get<editor_intent::History>(s.intents[1]), (editor_intent::History{false, HistoryOperation::Redo}));
}

GestureDescriptor inspector_gesture() {
  GestureDescriptor d;
  d.owner = GestureOwner::Property;
  return d;
}

TEST(InputRoutingTest, OwnerFollowsModalsImeTextGesturesAndPanels) {
  struct Case {
    const char* name;
    void (*set_up)(EditorState&);
    bool text_focus;
    KeyboardInputOwner owner;
  };
  const Case cases[] = {
      {"fresh", [](EditorState&) {}, false, keyboard_owner::Panel{Tab::Viewport}},
      {"palette over a gesture",
       [](EditorState& s) {
         s.command_palette_open = true;
         s.gesture.try_arm_new(inspector_gesture());
       },
       true, keyboard_owner::Modal{}},
      {"export progress", [](EditorState& s) { s.export_state.progress_window_open = true; }, false,
       keyboard_owner::Modal{}},
      {"pending item operation", [](EditorState& s) { s.project_panel.pending_item_operation.emplace(); }, false,
       keyboard_owner::Modal{}},
      {"ime over text", [](EditorState& s) { s.ime_active = true; }, true, keyboard_owner::Ime{}},
      {"text field", [](EditorState& s) { s.gesture.try_arm_new(inspector_gesture()); }, true,
       keyboard_owner::TextEditor{}},
      {"gesture", [](EditorState& s) { s.gesture.try_arm_new(inspector_gesture()); }, false,
       keyboard_owner::Gesture{GestureOwner::Property}},
      {"welcome is not modal",
       [](EditorState& s) {
         s.show_welcome = true;
         s.focused_panel = Tab::Timeline;
       },
       false, keyboard_owner::Panel{Tab::Timeline}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorState s;
    c.set_up(s);
    const EditorInputDebugSnapshot snapshot = s.input_debug_snapshot(c.text_focus);
    EXPECT_EQ(snapshot.keyboard_owner, c.owner) << debug_text(snapshot.keyboard_owner);
    EXPECT_EQ(snapshot.modal_open, std::holds_alternative<keyboard_owner::Modal>(c.owner));
  }
}

TEST(InputRoutingTest, SnapshotShowsTheLastFinishedGestureWhenNoneRuns) {
  EditorState s;
  EXPECT_FALSE(s.input_debug_snapshot(false).gesture);
  ASSERT_TRUE(s.gesture.try_arm_new(inspector_gesture()));
  EXPECT_EQ(s.input_debug_snapshot(false).gesture->phase, GesturePhase::Armed);
  ASSERT_TRUE(s.gesture.commit(GestureOwner::Property));
  const auto snapshot = s.input_debug_snapshot(false);
  EXPECT_EQ(snapshot.gesture->phase, GesturePhase::Committed);
  EXPECT_EQ(snapshot.keyboard_owner, KeyboardInputOwner{keyboard_owner::Panel{Tab::Viewport}});
}

TEST(EditorStateTest, NewStateHoldsTheDocumentedDefaults) {
  const EditorState s;
  EXPECT_EQ(s.ui_language, UiLanguage::Japanese);
  EXPECT_EQ(s.focused_panel, Tab::Viewport);
  EXPECT_EQ(s.dock_state, create_default_dock_state());
  EXPECT_EQ(s.script_panel.text.size(), 295u);
  EXPECT_EQ(std::count(s.script_panel.text.begin(), s.script_panel.text.end(), '\n'), 8);
  EXPECT_TRUE(s.script_panel.text.starts_with("-- Canonical Quorble Lua example\n"));
  EXPECT_EQ(s.export_state.frame_count, 90u);
  EXPECT_EQ(s.export_state.file_name, "render");
  EXPECT_EQ(s.precompose_name, "Precomp 1");
  EXPECT_EQ(s.next_toast_id, 1u);
  EXPECT_TRUE(s.viewport.snapping_enabled);
}

TEST(EditorStateTest, LoadingSelectsTheFirstPresetOfEachSortedList) {
  test::ScratchFolder dir;
  const auto paths = test::paths_in(dir);
  {
    const EditorState s = EditorState::load(paths);
    EXPECT_TRUE(s.effect_presets.empty());
    EXPECT_FALSE(s.selected_effect_preset);
    EXPECT_FALSE(s.selected_motion_preset);
    EXPECT_FALSE(s.hotkeys.empty());
  }
  test::write_text(paths.config_dir / "effect_presets.json",
                   R"({"schema_version": 1, "value": {"presets": [{"name": "zoom", "effects": []}, {"name": "Blur", "effects": []}]}})");
  test::write_text(paths.config_dir / "motion_presets.json",
                   R"({"presets": [{"name": "b", "tracks": []}, {"name": "a", "tracks": []}]})");
  const EditorState s = EditorState::load(paths);
  EXPECT_EQ(s.selected_effect_preset, "Blur");
  EXPECT_EQ(s.selected_motion_preset, "a");
}

TEST(EditorStateTest, FrameExportDestinationGetsThePngExtension) {
  struct Case {
    const char* chosen;
    const char* destination;
  };
  for (const Case& c : {Case{"/out/frame", "/out/frame.png"}, Case{"/out/frame.PnG", "/out/frame.PnG"},
                        Case{"/out/frame.jpg", "/out/frame.png"}, Case{"/out/png", "/out/png.png"}}) {
    EXPECT_EQ(frame_export_destination(c.chosen), std::filesystem::path(c.destination));
  }
}

}  // namespace
}  // namespace quorble::editor_state
