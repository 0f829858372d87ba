#include "api/actions/editor_action.h"

#include <gtest/gtest.h>

#include <set>

namespace quorble::api::actions {
namespace {

TEST(EditorActionsTest, TableIsCompleteAndInOrder) {
  const auto all = all_action_descriptors();
  ASSERT_EQ(all.size(), kEditorActionCount);
  std::set<std::string> ids;
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(all[i].action), i);
    EXPECT_TRUE(std::string_view(all[i].label_key).ends_with(".label"));
    for (std::string_view text : all[i].default_hotkeys) EXPECT_TRUE(hotkeys::Hotkey::from_str(text)) << text;
    ids.insert(persisted_id(all[i].action));
  }
  EXPECT_EQ(ids.size(), kEditorActionCount);
  const auto& del = descriptor(EditorAction::Delete);
  EXPECT_EQ(del.english_label, "Delete");
  EXPECT_TRUE(del.marked);
  EXPECT_EQ(del.default_hotkeys, (std::vector<std::string_view>{"Delete", "Backspace"}));
  EXPECT_EQ(del.scope.panels, (std::vector<std::uint8_t>{0, 2, 1, 6}));
  EXPECT_EQ(descriptor(EditorAction::Preferences).menu, (MenuPlacement{3, 3, 10}));
  EXPECT_EQ(descriptor(EditorAction::NudgeUpTen).needs, ActionNeed::Selection);
  EXPECT_TRUE(descriptor(EditorAction::NudgeUpTen).repeatable);
  EXPECT_EQ(descriptor(EditorAction::ExtendPreviousItem).description_key, "action.extend_previous_item.description");
}

TEST(EditorActionsTest, PersistedIdsAndOlderNames) {
  EXPECT_EQ(persisted_id(EditorAction::NewProject), "action.new_project");
  struct Case {
    const char* id;
    std::optional<EditorAction> action;
  };
  const Case cases[] = {
      {"action.new_project", EditorAction::NewProject},
      {"NewProject", EditorAction::NewProject},
      {"SaveAs", EditorAction::SaveAs},
      {"new_project", std::nullopt},
      {"action.New_project", std::nullopt},
      {"action.new_project.label", std::nullopt},
      {"ShowEffectsLibraryPanel", EditorAction::ShowEffectsPanel},
      {"ShowEffectsPanel", std::nullopt},
      {"action.set_loop_in", EditorAction::SetInPoint},
      {"SetLoopOut", EditorAction::SetOutPoint},
      {"CenterLayerInView", EditorAction::CenterLayerInView},
  };
  for (const Case& c : cases) EXPECT_EQ(action_from_persisted_id(c.id), c.action) << c.id;
}

TEST(EditorActionsTest, PaletteActions) {
  const auto palette = palette_actions();
  ASSERT_FALSE(palette.empty());
  EXPECT_EQ(palette.front(), EditorAction::NewProject);
  EXPECT_EQ(palette.back(), EditorAction::Rename);
  std::size_t expected = 0;
  for (const auto& d : all_action_descriptors()) expected += d.palette != 0 ? 1 : 0;
  EXPECT_EQ(palette.size(), expected);
  for (EditorAction a : {EditorAction::ShowCommandPalette, EditorAction::Copy, EditorAction::SeekForward}) {
    EXPECT_EQ(std::count(palette.begin(), palette.end(), a), 0);
  }
}

TEST(EditorActionsTest, ReservedHotkeys) {
  EXPECT_EQ(action_for_reserved_hotkey(*hotkeys::Hotkey::from_str("Cmd+K")), EditorAction::ShowQuickEffectPalette);
  EXPECT_EQ(action_for_reserved_hotkey(*hotkeys::Hotkey::from_str("super+shift+p")), EditorAction::ShowCommandPalette);
  EXPECT_EQ(action_for_reserved_hotkey(*hotkeys::Hotkey::from_str("Ctrl+K")), std::nullopt);
  EXPECT_EQ(action_unavailable("action.unavailable.no_selection").reason, "action.unavailable.no_selection");
}

}  // namespace
}  // namespace quorble::api::actions
