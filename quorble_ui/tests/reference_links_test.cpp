#include "ui/system/reference_links.h"

#include <gtest/gtest.h>

#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"

namespace quorble::ui::system {
namespace {

using editor_state::ReferenceLinkRequest;
using editor_state::ToastSeverity;

class ReferenceLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    state.ui_language = editor_state::UiLanguage::English;
    a = comp.create_entity("A");
    title = comp.create_entity("Title");
  }
  core::Composition comp;
  command::CommandHistory history;
  editor_state::EditorState state;
  core::EntityId a, title;
};

TEST_F(ReferenceLinks, VectorPathsKeepThePrefixAndDropTheChannel) {
  EXPECT_EQ(reference_vector_path(comp, a, "Transform.position_x"), (std::pair<std::string, bool>{"Transform.position", false}));
  EXPECT_EQ(reference_vector_path(comp, a, "LayerTransform.scale"), (std::pair<std::string, bool>{"LayerTransform.scale", false}));
  EXPECT_EQ(reference_vector_path(comp, a, "rotation_z"), (std::pair<std::string, bool>{"rotation", false}));
  EXPECT_EQ(reference_vector_path(comp, a, "Transform.opacity"), std::nullopt);
}

TEST_F(ReferenceLinks, AScalarLinkedToAnotherLayersChannelQuotesItsName) {
  state.pending_reference_links.push_back({a, "Transform.opacity", title, "Transform.position_y"});
  process_reference_link_requests(comp, state, history);
  EXPECT_TRUE(state.pending_reference_links.empty());
  EXPECT_EQ(history.undo_count(), 1u);
  const auto expected = comp.format_layer_property_reference(title, "Transform.position.y");
  ASSERT_TRUE(expected);
  EXPECT_TRUE(expected->starts_with("Layer(\"Title\")."));
  const auto stored = comp.collect_all_expressions(a);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.begin()->second, *expected);
  ASSERT_EQ(state.toasts.size(), 1u);
  EXPECT_EQ(state.toasts[0].severity, ToastSeverity::Success);
}

TEST_F(ReferenceLinks, OfThreeLinksTheFailingOneIsSkippedAndReportedOnce) {
  const core::EntityId gone = comp.create_entity("Layer");
  const core::EntityId quoted = comp.create_entity("say \"it's\"");
  ASSERT_TRUE(comp.remove_entity(gone));
  state.pending_reference_links = {
      {a, "Transform.opacity", title, "Transform.rotation"},
      {a, "Transform.rotation", gone, "Transform.rotation"},
      {title, "Transform.opacity", a, "Transform.rotation"},
  };
  process_reference_link_requests(comp, state, history);
  EXPECT_EQ(history.undo_count(), 2u);
  EXPECT_EQ(comp.collect_all_expressions(a).size(), 1u);
  EXPECT_EQ(comp.collect_all_expressions(title).size(), 1u);
  ASSERT_EQ(state.toasts.size(), 1u);
  EXPECT_EQ(state.toasts[0].severity, ToastSeverity::Error);
  EXPECT_TRUE(state.toasts[0].message.starts_with("Could not create reference link: ")) << state.toasts[0].message;

  // A name holding both quote characters cannot be referred to.
  state.toasts.clear();
  state.pending_reference_links = {{a, "Transform.scale", quoted, "Transform.scale"}};
  process_reference_link_requests(comp, state, history);
  EXPECT_EQ(history.undo_count(), 2u);
  ASSERT_EQ(state.toasts.size(), 1u);
  EXPECT_EQ(state.toasts[0].severity, ToastSeverity::Error);
}

}  // namespace
}  // namespace quorble::ui::system
