#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/inspector/pickwhip.h"
#include "ui/inspector/widgets/context_menu.h"
#include "ui/inspector/widgets/property_menu.h"
#include "kit_harness.h"

namespace quorble::ui::inspector {
namespace {

TEST(Pickwhip, HandleGeometry) {
  const PickwhipHandleGeometry g = pickwhip_handle_geometry(toolkit::Rect{0, 0, 14, 16});
  EXPECT_FLOAT_EQ(g.ring_radius, 3.22f);
  EXPECT_FLOAT_EQ(g.ring_width, 1.2f);
  EXPECT_FLOAT_EQ(g.tail_from_x, 7.0f - 4.76f);
  EXPECT_NEAR(g.tail_to_x, 7.0f - 1.8032f, 1e-5);
  EXPECT_FLOAT_EQ(g.tail_width, 1.0f);
  EXPECT_FLOAT_EQ(g.highlight_radius, 3.0f);
  EXPECT_FLOAT_EQ(pickwhip_handle_geometry(toolkit::Rect{0, 0, 4, 16}).highlight_radius, 1.0f);
}

TEST(Pickwhip, DropsQueueOneLinkOnlyOnAnotherProperty) {
  editor_state::EditorState state;
  const core::EntityId a(1, 1), b(2, 1);
  EXPECT_FALSE(pickwhip_drop(state, b, "opacity", true, true, true));
  pickwhip_begin_drag(state, a, "rotation", 10.0f, 20.0f);
  ASSERT_TRUE(pickwhip_is_source(state, a, "rotation"));
  EXPECT_FALSE(pickwhip_is_source(state, b, "rotation"));
  // Its own row: nothing, and the release then cancels the drag.
  EXPECT_FALSE(pickwhip_drop(state, a, "rotation", true, true, true));
  EXPECT_TRUE(state.pickwhip_source.has_value());
  // Covered by a popup, or outside: no highlight, no link.
  EXPECT_FALSE(pickwhip_drop(state, b, "opacity", false, true, true));
  EXPECT_FALSE(pickwhip_drop(state, b, "opacity", true, false, true));
  pickwhip_frame_end(state, true, false);
  EXPECT_FALSE(state.pickwhip_source.has_value());
  EXPECT_TRUE(state.pending_reference_links.empty());

  pickwhip_begin_drag(state, a, "rotation", 10.0f, 20.0f);
  EXPECT_TRUE(pickwhip_drop(state, b, "opacity", true, true, false));
  EXPECT_TRUE(state.pending_reference_links.empty());
  EXPECT_TRUE(pickwhip_drop(state, b, "opacity", true, true, true));
  ASSERT_EQ(state.pending_reference_links.size(), 1u);
  EXPECT_EQ(state.pending_reference_links[0].source_layer, a);
  EXPECT_EQ(state.pending_reference_links[0].source_path, "rotation");
  EXPECT_EQ(state.pending_reference_links[0].target_layer, b);
  EXPECT_EQ(state.pending_reference_links[0].target_path, "opacity");
  EXPECT_FALSE(state.pickwhip_source.has_value());

  pickwhip_begin_drag(state, a, "rotation", 10.0f, 20.0f);
  pickwhip_frame_end(state, false, true);
  EXPECT_FALSE(state.pickwhip_source.has_value());
}

TEST(PropertyMenu, ContextDataAndExpressionRemoval) {
  core::Composition comp;
  command::CommandHistory history;
  editor_state::EditorState state;
  const core::EntityId title = comp.create_entity("Title");
  EXPECT_FALSE(inspector_property_context_data(comp, title, "").has_value());
  auto data = inspector_property_context_data(comp, title, "opacity");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->reference, "Layer(\"Title\").LayerTransform.opacity");
  EXPECT_TRUE(data->expression_paths.empty());

  comp.set_expression(title, "LayerTransform.scale.x", "1");
  comp.set_expression(title, "LayerTransform.scale.z", "2");
  data = inspector_property_context_data(comp, title, "LayerTransform.scale");
  ASSERT_TRUE(data);
  ASSERT_EQ(data->expression_paths.size(), 2u);
  remove_property_expressions(comp, state, history, title, data->expression_paths);
  EXPECT_EQ(history.undo_count(), 1u);
  EXPECT_TRUE(state.repaint_requested);
  EXPECT_FALSE(comp.get_expression(title, data->expression_paths[0]).has_value());
  EXPECT_FALSE(comp.get_expression(title, data->expression_paths[1]).has_value());
  ASSERT_TRUE(history.undo(comp));
  EXPECT_TRUE(comp.get_expression(title, data->expression_paths[0]).has_value());
  EXPECT_TRUE(comp.get_expression(title, data->expression_paths[1]).has_value());
}

TEST(PropertyMenu, DimensionPaths) {
  struct Case {
    const char* split;
    const char* path;
  };
  const Case cases[] = {
      {"LayerTransform.position.is_split", "LayerTransform.position"},
      {"LayerTransform.separate_position", "LayerTransform.position"},
      {"separate_position", "position"},
      {"anim_separate_position", "anim_separate_position"},
      {"Shape.anim_separate_size", "Shape.anim_separate_size"},
  };
  for (const Case& c : cases) EXPECT_EQ(dimension_property_path(c.split), c.path) << c.split;
}

class ContextMenu : public ::testing::Test {
 protected:
  std::optional<std::string> frame(const std::function<ContextMenuBuilder()>& make) {
    std::optional<std::string> chosen;
    harness.step([&] {
      const toolkit::WidgetResponse owner = toolkit::interact(toolkit::Rect{10, 10, 110, 40}, 77, toolkit::Sense::Click);
      chosen = make().show(harness.ui(), owner);
    });
    return chosen;
  }
  testing::KitHarness harness{600, 400};
};

TEST_F(ContextMenu, ASubmenuChoiceClosesTheWholeMenuAndReportsTheChild) {
  const auto make = [] {
    ContextMenuBuilder b;
    b.action("Copy", std::string("Ctrl+C")).action("Disabled", std::nullopt, std::nullopt, false);
    std::vector<MenuItem> children{MenuItem{MenuAction{"Child", std::nullopt, std::nullopt, true}}};
    b.separator().label("Header", true).submenu("More", std::move(children));
    return b;
  };
  // Closed: nothing drawn, nothing reported.
  EXPECT_EQ(frame(make), std::nullopt);
  EXPECT_FALSE(ImGui::IsPopupOpen(0u, ImGuiPopupFlags_AnyPopupId));

  harness.move(50, 20);
  frame(make);
  harness.button(50, 20, true, toolkit::PointerButton::Secondary);
  frame(make);
  harness.button(50, 20, false, toolkit::PointerButton::Secondary);
  frame(make);
  ASSERT_TRUE(ImGui::IsPopupOpen(0u, ImGuiPopupFlags_AnyPopupId));

  // Find the rows: the popup window opens at the pointer.
  ImGuiWindow* popup = nullptr;
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    if ((w->Flags & ImGuiWindowFlags_Popup) && w->Active) popup = w;
  }
  ASSERT_NE(popup, nullptr);
  EXPECT_GE(popup->Size.x, 160.0f);
  const float x = popup->Pos.x + 30.0f;
  const float row = 24.0f;
  const float first_y = popup->Pos.y + popup->WindowPadding.y + 12.0f;
  // The disabled action never reports.
  const float disabled_y = first_y + row + 2.0f;
  harness.move(x, disabled_y);
  frame(make);
  harness.button(x, disabled_y, true);
  frame(make);
  harness.button(x, disabled_y, false);
  EXPECT_EQ(frame(make), std::nullopt);
  ASSERT_TRUE(ImGui::IsPopupOpen(0u, ImGuiPopupFlags_AnyPopupId));

  // Hover the submenu row (the last row) until it opens, then click its child.
  ImGuiWindow* menu_window = nullptr;
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    if ((w->Flags & ImGuiWindowFlags_Popup) && w->Active) menu_window = w;
  }
  ASSERT_NE(menu_window, nullptr);
  const float sub_y = menu_window->Pos.y + menu_window->Size.y - menu_window->WindowPadding.y - 6.0f;
  harness.move(x, sub_y);
  for (int i = 0; i < 4; ++i) frame(make);
  ImGuiWindow* child = nullptr;
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    if ((w->Flags & ImGuiWindowFlags_ChildMenu) && w->Active) child = w;
  }
  ASSERT_NE(child, nullptr);
  const float cx = child->Pos.x + 30.0f;
  const float cy = child->Pos.y + child->WindowPadding.y + 12.0f;
  harness.move(cx, cy);
  frame(make);
  frame(make);
  harness.button(cx, cy, true);
  frame(make);
  harness.button(cx, cy, false);
  EXPECT_EQ(frame(make), std::optional<std::string>("Child"));
  frame(make);
  EXPECT_FALSE(ImGui::IsPopupOpen(0u, ImGuiPopupFlags_AnyPopupId));
}

}  // namespace
}  // namespace quorble::ui::inspector
