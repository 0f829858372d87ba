#include "ui/system/component_clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "kit_harness.h"
#include "ui/i18n/lookup.h"
#include "ui/system/layer_clipboard.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::system {
namespace {

using editor_state::ComponentRef;

class ComponentClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    state.ui_language = editor_state::UiLanguage::English;
    a = comp.create_entity("A");
    b = comp.create_entity("B");
    effects_a = effect_rows(a);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(add_effect_to_targets(comp, history, {a}, "blur"));
    ASSERT_TRUE(add_effect_to_targets(comp, history, {b}, "blur"));
    history = command::CommandHistory{};
    // The three effects are the last rows of A's stack.
    last_a = stack_size(a) - 1;
  }
  std::size_t stack_size(core::EntityId id) const {
    const auto* stack = comp.entity_manager.store.stack(id);
    return stack ? stack->size() : 0;
  }
  std::size_t effect_rows(core::EntityId id) const {
    const auto* stack = comp.entity_manager.store.stack(id);
    std::size_t n = 0;
    if (stack) {
      for (const auto& c : *stack) n += c.kind() == core::LayerComponentKind::Effect;
    }
    return n;
  }
  std::size_t copied_count() const {
    if (!state.clipboard.content) return 0;
    const auto* c = std::get_if<editor_state::clipboard_content::Components>(&*state.clipboard.content);
    return c ? c->components.size() : 0;
  }
  std::string last_group_name() const {
    const auto* entry = dynamic_cast<const command::ContextualCommand*>(history.undo_entries().back().get());
    const auto* group = entry ? dynamic_cast<const command::CommandGroup*>(entry->command.get()) : nullptr;
    return group ? group->name : std::string();
  }
  core::Composition comp;
  command::CommandHistory history;
  editor_state::EditorState state;
  core::EntityId a, b;
  std::size_t last_a = 0;
  std::size_t effects_a = 0;
};

TEST_F(ComponentClipboard, CopySelectsTheRowsAndRecordsTheSourceLayer) {
  const std::vector<std::size_t> rows = {last_a - 1, last_a, 999};
  ASSERT_TRUE(copy_components_at(comp, state, a, rows));
  EXPECT_EQ(copied_count(), 2u) << "an index past the stack is skipped";
  EXPECT_EQ(state.clipboard.source_entities, std::vector<core::EntityId>{a});
  EXPECT_EQ(state.components.selected.size(), 3u);
  EXPECT_EQ(state.components.focused, (ComponentRef{a, 999}));
  const std::vector<std::size_t> outside = {999};
  EXPECT_FALSE(copy_components_at(comp, state, a, outside));
}

TEST_F(ComponentClipboard, KeyboardCopyTakesOnlyTheLayerWithTheSmallerId) {
  state.components.selected = {{b, stack_size(b) - 1}, {a, last_a}, {a, last_a - 2}};
  ASSERT_TRUE(copy_inspector_components(comp, state));
  EXPECT_EQ(copied_count(), 2u);
  EXPECT_EQ(state.clipboard.source_entities, std::vector<core::EntityId>{a});
}

TEST_F(ComponentClipboard, KeyboardCopyOfTheFocusedRowSelectsItAlone) {
  state.components.focused = ComponentRef{b, stack_size(b) - 1};
  ASSERT_TRUE(copy_inspector_components(comp, state));
  EXPECT_EQ(state.components.selected, (std::set<ComponentRef>{{b, stack_size(b) - 1}}));
  state.components = {};
  EXPECT_FALSE(copy_inspector_components(comp, state));
}

TEST_F(ComponentClipboard, PasteIsOneStepLabelledByItsCount) {
  struct Case {
    std::size_t rows;
    std::string label;
  };
  for (const Case& c : {Case{1, "PasteComponent"}, Case{3, "PasteComponents(3)"}}) {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < c.rows; ++i) rows.push_back(last_a - i);
    ASSERT_TRUE(copy_components_at(comp, state, a, rows));
    const std::size_t before = stack_size(b);
    const std::size_t steps = history.undo_count();
    ASSERT_TRUE(paste_components_to_entity(comp, state, history, b, false));
    EXPECT_EQ(stack_size(b), before + c.rows);
    EXPECT_EQ(history.undo_count(), steps + 1);
    EXPECT_EQ(last_group_name(), c.label);
  }
}

TEST_F(ComponentClipboard, PasteWithoutComponentsWarnsAndKeyboardPasteOfLayersIsSilent) {
  EXPECT_FALSE(paste_components_to_entity(comp, state, history, b, false));
  ASSERT_EQ(state.toasts.size(), 1u);
  EXPECT_EQ(state.toasts[0].message, "No pasteable components in the clipboard");
  state.toasts.clear();
  state.clipboard.copy_layers(comp, {a});
  state.selection.layers = {b};
  EXPECT_FALSE(paste_component_from_clipboard(comp, state, history));
  EXPECT_TRUE(state.toasts.empty());
  EXPECT_EQ(history.undo_count(), 0u);
}

TEST_F(ComponentClipboard, KeyboardPasteNeedsALayer) {
  const std::vector<std::size_t> rows = {last_a};
  ASSERT_TRUE(copy_components_at(comp, state, a, rows));
  EXPECT_FALSE(paste_component_from_clipboard(comp, state, history));
  ASSERT_EQ(state.toasts.size(), 1u);
  EXPECT_EQ(state.toasts[0].message, "Select a layer before pasting components");
  state.selection.primary = b;
  const std::size_t before = stack_size(b);
  EXPECT_TRUE(paste_component_from_clipboard(comp, state, history));
  EXPECT_EQ(stack_size(b), before + 1);
}

TEST_F(ComponentClipboard, PendingRequestsRunOnceWithTheirToasts) {
  state.components.pending_copy = editor_state::ComponentCopyRequest{a, {last_a}};
  state.components.pending_paste = b;
  const std::size_t before = stack_size(b);
  process_pending_actions(comp, state, history);
  EXPECT_EQ(stack_size(b), before + 1);
  ASSERT_EQ(state.toasts.size(), 1u);
  EXPECT_EQ(state.toasts[0].message,
            i18n::tf(editor_state::UiLanguage::English, "toast.components_copied", {{"count", "1"}}));
  EXPECT_FALSE(state.components.pending_copy);
  EXPECT_FALSE(state.components.pending_paste);
  process_pending_actions(comp, state, history);
  EXPECT_EQ(stack_size(b), before + 1);
  state.toasts.clear();
  const core::EntityId gone = comp.create_entity("gone");
  ASSERT_TRUE(comp.remove_entity(gone));
  state.components.pending_copy_all_effects = gone;
  state.components.pending_copy = editor_state::ComponentCopyRequest{a, {999}};
  process_pending_actions(comp, state, history);
  ASSERT_EQ(state.toasts.size(), 2u);
  EXPECT_EQ(state.toasts[0].message, "No effects available to copy");
  EXPECT_EQ(state.toasts[1].message, "No selected components could be copied");
}

TEST_F(ComponentClipboard, CopyAllEffectsSelectsEveryEffect) {
  ASSERT_TRUE(copy_all_effect_components(comp, state, a));
  EXPECT_EQ(copied_count(), effects_a + 3);
  EXPECT_EQ(state.components.selected.size(), effects_a + 3);
  EXPECT_EQ(state.components.focused, (ComponentRef{a, last_a}));
}

TEST_F(ComponentClipboard, RowClicksSelectToggleAndExtend) {
  const std::vector<std::size_t> order = {0, 1, 2, 3};
  state.components.selected = {{b, 0}};
  // Shift with no anchor or focus on this layer: the clicked row alone.
  handle_inspector_component_click(state, a, 2, order, false, true);
  EXPECT_EQ(state.components.selected, (std::set<ComponentRef>{{b, 0}, {a, 2}}));
  handle_inspector_component_click(state, a, 1, order, false, false);
  EXPECT_EQ(state.components.selected, (std::set<ComponentRef>{{a, 1}}));
  EXPECT_EQ(state.components.range_anchor, (ComponentRef{a, 1}));
  handle_inspector_component_click(state, a, 3, order, false, true);
  EXPECT_EQ(state.components.selected, (std::set<ComponentRef>{{a, 1}, {a, 2}, {a, 3}}));
  EXPECT_EQ(state.components.range_anchor, (ComponentRef{a, 1}));
  handle_inspector_component_click(state, a, 2, order, true, false);
  EXPECT_EQ(state.components.selected, (std::set<ComponentRef>{{a, 1}, {a, 3}}));
  EXPECT_EQ(state.components.focused, (ComponentRef{a, 2}));
  EXPECT_EQ(state.components.range_anchor, (ComponentRef{a, 2}));
}

}  // namespace
}  // namespace quorble::ui::system


namespace quorble::ui::system {
namespace {

struct StackMenuLab {
  testing::KitHarness h{400.0f, 300.0f};
  editor_state::EditorState state;
  core::EntityId layer{1, 1};
  core::EntityId other{2, 1};

  void draw() {
    h.step([&] { show_inspector_component_stack_menu(h.ui(), state, layer, 5, true, false); });
  }
  std::optional<toolkit::WidgetRecord> entry(std::string_view label) {
    for (const auto& i : toolkit::widget_infos(h.ui())) {
      if (i.role == toolkit::WidgetRole::Button && i.label == label) return i;
    }
    return std::nullopt;
  }
  void click(std::string_view label) {
    draw();
    const auto e = entry(label);
    ASSERT_TRUE(e.has_value()) << label;
    h.click((e->bounds.min_x + e->bounds.max_x) * 0.5f, (e->bounds.min_y + e->bounds.max_y) * 0.5f,
            [&] { show_inspector_component_stack_menu(h.ui(), state, layer, 5, true, false); });
  }
};

TEST(ComponentStackMenu, CopyTakesTheLayersSelectedRowsOnlyWhenTwoOrMore) {
  StackMenuLab lab;
  lab.state.ui_language = editor_state::UiLanguage::English;
  lab.state.components.selected = {{lab.layer, 5}, {lab.other, 1}, {lab.other, 2}};
  lab.click("Copy Component");
  ASSERT_TRUE(lab.state.components.pending_copy);
  EXPECT_EQ(lab.state.components.pending_copy->indices, std::vector<std::size_t>{5});
  lab.state.components.pending_copy.reset();
  lab.state.components.selected = {{lab.layer, 2}, {lab.layer, 7}};
  lab.click("Copy Component");
  ASSERT_TRUE(lab.state.components.pending_copy);
  EXPECT_EQ(lab.state.components.pending_copy->layer, lab.layer);
  EXPECT_EQ(lab.state.components.pending_copy->indices, (std::vector<std::size_t>{2, 7}));
}

TEST(ComponentStackMenu, PasteEntriesFollowTheClipboardAndTextEntriesShowForText) {
  StackMenuLab lab;
  lab.state.ui_language = editor_state::UiLanguage::English;
  lab.draw();
  ASSERT_TRUE(lab.entry("Paste Component").has_value());
  EXPECT_FALSE(lab.entry("Paste Component")->enabled);
  EXPECT_FALSE(lab.entry("Paste Linked Component")->enabled);
  EXPECT_TRUE(lab.entry("Split into Character Layers").has_value());
  EXPECT_FALSE(lab.entry("Convert to Path").has_value()) << "no shape content";
  lab.state.clipboard.content = editor_state::clipboard_content::Components{};
  lab.draw();
  EXPECT_TRUE(lab.entry("Paste Component")->enabled);
  EXPECT_FALSE(lab.entry("Paste Linked Component")->enabled) << "no source layer recorded";
  lab.state.clipboard.source_entities = {lab.other};
  lab.click("Paste Linked Component");
  EXPECT_EQ(lab.state.components.pending_paste_linked, lab.layer);
  lab.click("Convert Text to Path");
  ASSERT_TRUE(lab.state.components.pending_text_action);
  EXPECT_EQ(lab.state.components.pending_text_action->kind, 1u);
}

}  // namespace
}  // namespace quorble::ui::system
