#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/i18n/lookup.h"

namespace quorble::ui::i18n {
namespace {

constexpr UiLanguage LookupEN_ = UiLanguage::English;
constexpr UiLanguage LookupJA_ = UiLanguage::Japanese;

TEST(TextKeys, KeyStringsByDiscriminant) {
  static_assert(sizeof(TextKey) == 1);
  EXPECT_EQ(kTextKeyCount, 132u);
  EXPECT_EQ(as_str(TextKey::MenuFile), "menu.file");
  EXPECT_EQ(static_cast<int>(TextKey::StatusReady), 17);
  EXPECT_EQ(as_str(static_cast<TextKey>(17)), "status.ready");
  EXPECT_EQ(as_str(static_cast<TextKey>(64)), "common.close");
  EXPECT_EQ(as_str(static_cast<TextKey>(113)), "menu.help");
  EXPECT_EQ(static_cast<int>(TextKey::TimelineCamera), 131);
  EXPECT_EQ(as_str(TextKey::TimelineCamera), "timeline.camera");
}

TEST(Tr, LooksUpTheLanguageAndFallsBackToTheKey) {
  EXPECT_EQ(tr(LookupEN_, TextKey::StatusReady), "Ready");
  EXPECT_EQ(tr(LookupJA_, TextKey::StatusReady), "準備完了");
  EXPECT_EQ(tr(LookupEN_, "toast.created_reference"), "Created reference link");
  EXPECT_EQ(tr(LookupJA_, "toast.created_reference"), "参照リンクを作成しました");
  EXPECT_EQ(tr(LookupEN_, "no.such.key"), "no.such.key");
  EXPECT_EQ(tr(LookupJA_, "no.such.key"), "no.such.key");
  // Both forms hand out the catalogue's own storage.
  EXPECT_EQ(tr(LookupEN_, TextKey::MenuFile).data(), tr(LookupEN_, "menu.file").data());
  EXPECT_EQ(tr(LookupEN_, TextKey::MenuFile).data(), EN.get("menu.file")->data());
}

struct TfCase {
  UiLanguage language;
  std::string_view key;
  std::vector<TextArg> args;
  std::string_view expected;
};

TEST(Tf, PicksTheSingularRowAndFillsPlaceholdersByName) {
  const TfCase cases[] = {
      {LookupEN_, "project.item_count", {{"count", "1"}}, "1 item"},
      {LookupEN_, "project.item_count", {{"count", "2"}}, "2 items"},
      {LookupEN_, "project.item_count", {{"count", "0"}}, "0 items"},
      {LookupEN_, "project.item_count", {{"count", "01"}}, "01 items"},
      {LookupEN_, "project.item_count", {{"count", " 1"}}, " 1 items"},
      {LookupEN_, "project.item_count", {{"count", "1.0"}}, "1.0 items"},
      {LookupJA_, "project.item_count", {{"count", "1"}}, "1 件"},
      // Any argument "count" of exactly "1" picks the singular row; the
      // first argument of a name fills its placeholders.
      {LookupEN_, "project.item_count", {{"count", "2"}, {"count", "1"}}, "2 item"},
      // No singular row: the plural row; unnamed placeholders stay.
      {LookupEN_, "status.cache_generating_detail", {{"count", "1"}}, "{label}: {file} ({done}/{total})"},
      // The language decides the order of the placeholders.
      {LookupEN_, "effects_library.applied", {{"effect", "Blur"}, {"count", "3"}}, "Added Blur to 3 layers"},
      {LookupJA_, "effects_library.applied", {{"effect", "Blur"}, {"count", "3"}}, "3 レイヤーに Blur を追加しました"},
      // A missing key is its own template.
      {LookupEN_, "no.such.key", {{"count", "1"}}, "no.such.key"},
      {LookupEN_, "{a} and {a}, {b}", {{"a", "x"}}, "x and x, {b}"},
      {LookupEN_, "{a}", {{"a", "1"}, {"a", "2"}}, "1"},
      {LookupEN_, "{{a}} {a b} {} {a", {{"a", "x"}}, "{x} {a b} {} {a"},
      {LookupEN_, "{}", {{"", "empty"}}, "empty"},
      // Values are inserted as they are, never searched for placeholders.
      {LookupEN_, "{a}-{b}", {{"a", "{b}"}, {"b", "2"}}, "{b}-2"},
      {LookupEN_, "{a}-{b}", {{"b", "{a}"}, {"a", "1"}}, "1-{a}"},
  };
  for (const TfCase& c : cases) {
    EXPECT_EQ(tf(c.language, c.key, c.args), c.expected) << c.key;
  }
}

TEST(Formatters, StatusBarAndToastTexts) {
  const std::pair<std::string, std::string_view> cases[] = {
      {format_action_scope(LookupEN_, 3), "Target: 3 layers"},
      {format_action_scope(LookupJA_, 3), "操作対象: 3 レイヤー"},
      {format_action_scope(LookupEN_, 1), "Target: 1 layer"},
      {format_action_scope(LookupEN_, 0), "Target: 0 layers"},
      {format_action_scope(LookupEN_, 18446744073709551615ULL), "Target: 18446744073709551615 layers"},
      {format_cache_progress(LookupEN_, "clip.mov", 3, 10), "Generating Cache: clip.mov (3/10)"},
      {format_cache_progress(LookupEN_, "clip.mov", 1, 1), "Generating Cache: clip.mov (1/1)"},
      // A file name that looks like a placeholder is shown as it is.
      {format_cache_progress(LookupEN_, "a{total}.mov", 3, 10), "Generating Cache: a{total}.mov (3/10)"},
      {format_cache_progress(LookupEN_, "{done}{label}", 3, 10), "Generating Cache: {done}{label} (3/10)"},
      {format_reference_toast(LookupEN_, 0), "Created reference link"},
      {format_reference_toast(LookupEN_, 1), "Created reference link"},
      {format_reference_toast(LookupEN_, 3), "Created reference link (3)"},
      {format_reference_toast(LookupJA_, 3), "参照リンクを作成しました (3件)"},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace quorble::ui::i18n
