#include "ui/icons/icon_label.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/icons/component_icon.h"
#include "ui/toolkit/widget_info.h"

namespace quorble::ui::icons {
namespace {

using toolkit::TextLayout;

TEST(IconLabelText, GlyphTwoSpacesAndLabelShareOneSizeOnOneLine) {
  const std::string owned = "Blur";
  for (const TextLayout& layout : {icon_label_text(glyph::kSettings, "Blur", 14.0f),
                                   icon_label_text(glyph::kSettings, owned, 14.0f)}) {
    EXPECT_EQ(layout.text, "\xEE\xAC\xA0  Blur");  // U+EB20 as UTF-8
    ASSERT_EQ(layout.sections.size(), 3u);
    EXPECT_EQ(layout.sections[0].format.family, "TablerIconsFamily");
    EXPECT_EQ(layout.sections[1].format.family, "proportional");
    EXPECT_EQ(layout.sections[2].format.family, "proportional");
    for (const toolkit::TextSection& s : layout.sections) {
      EXPECT_EQ(s.format.size, 14.0f);
      EXPECT_FALSE(s.format.color);  // the drawing widget's colour
      EXPECT_FALSE(s.format.background);
      EXPECT_EQ(s.format.extra_letter_spacing, 0.0f);
      EXPECT_FALSE(s.format.underline);
      EXPECT_FALSE(s.format.strikethrough);
      EXPECT_EQ(s.format.valign, toolkit::TextVAlign::Center);
    }
    EXPECT_EQ(layout.text.substr(layout.sections[2].byte_start,
                                 layout.sections[2].byte_end - layout.sections[2].byte_start),
              "Blur");
    EXPECT_FALSE(layout.wrap);
    EXPECT_TRUE(std::isinf(layout.wrap_width));
  }
}

TEST(IconLabelText, AnEmptyLabelStillGivesTheGlyphAndTwoSpaces) {
  const TextLayout layout = icon_label_text(glyph::kSparkles, "", 12.0f);
  EXPECT_EQ(layout.text, "\xEF\x9B\x97  ");  // U+F6D7
  ASSERT_EQ(layout.sections.size(), 3u);
  EXPECT_EQ(layout.sections[1].byte_end - layout.sections[1].byte_start, 2u);
  EXPECT_EQ(layout.sections[2].byte_start, layout.sections[2].byte_end);
}

TEST(AccessibleIconResponse, AnUntouchedButtonIsLabelledInTheTreeWithoutAnEvent) {
  toolkit::AccessibilityTree tree;
  toolkit::WidgetInfoSink sink(tree);
  tree.begin_frame();
  sink.begin_frame();
  toolkit::Response r;
  r.id = toolkit::make_id(0, 42);
  r.hovered = true;
  r.rect = {10, 20, 38, 48};
  const toolkit::Response back = accessible_icon_response(sink, r, "Add Layer");
  EXPECT_EQ(back.id, r.id);
  EXPECT_TRUE(back.hovered);
  EXPECT_TRUE(sink.events().empty());
  const toolkit::AccessNode* node = tree.find(r.id);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role, toolkit::AccessRole::Button);
  EXPECT_EQ(node->label, "Add Layer");
  EXPECT_TRUE(node->enabled);
  EXPECT_FALSE(node->selected);
  EXPECT_EQ(node->bounds.max_x, 38.0f);
}

TEST(AccessibleIconResponse, InteractionSendsTheDescriptionWithItsEvent) {
  struct Case {
    toolkit::Response response;
    toolkit::OutputEventKind kind;
  };
  const Case cases[] = {
      {{.id = 1, .clicked = true}, toolkit::OutputEventKind::Clicked},
      {{.id = 2, .double_clicked = true}, toolkit::OutputEventKind::DoubleClicked},
      {{.id = 3, .triple_clicked = true}, toolkit::OutputEventKind::TripleClicked},
      {{.id = 4, .gained_focus = true}, toolkit::OutputEventKind::FocusGained},
      {{.id = 5, .changed = true}, toolkit::OutputEventKind::ValueChanged},
  };
  for (const Case& c : cases) {
    toolkit::AccessibilityTree tree;
    toolkit::WidgetInfoSink sink(tree);
    toolkit::Response r = c.response;
    r.enabled = false;
    accessible_icon_response(sink, r, "Lock", true);
    ASSERT_EQ(sink.events().size(), 1u) << r.id;
    const toolkit::OutputEvent& e = sink.events()[0];
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.id, r.id);
    EXPECT_EQ(e.info.role, toolkit::AccessRole::Button);
    EXPECT_EQ(e.info.label, "Lock");
    EXPECT_FALSE(e.info.enabled);
    EXPECT_EQ(e.info.selected, std::optional<bool>(true));
  }
}

}  // namespace
}  // namespace quorble::ui::icons
