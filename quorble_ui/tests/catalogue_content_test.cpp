// What the catalogue holds: exactly the keys the screens use, and a row for
// every key the rest of the editor hands out or derives from its model, so
// that no screen ever shows a dotted key.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "api/actions/editor_action.h"
#include "api/component_descriptors/catalogue.h"
#include "api/project/load_error.h"
#include "core/base/text.h"
#include "ui/i18n/catalogue.h"
#include "ui/i18n/labels.h"

namespace quorble::ui::i18n {
namespace {

namespace cd = api::component_descriptors;

// Message keys that the facade hands out although no screen names them, so
// they are not among the listed screen keys.
constexpr std::string_view kOwnMessageKeys[] = {
    "project.mutation_confirm",  "project.layers_missing", "project.history_conflict", "project.confirmation_required",
    "settings.load_failed",      "settings.save_failed",   "settings.io_failed",
};

// The message keys of the errors, confirmations, history entries and
// progress reports that quorble_api and quorble_export hand to the
// interface.
constexpr std::string_view kHandedOutMessageKeys[] = {
    // Project changes: refusals, confirmations and history entries.
    "project.composition_missing", "project.directory_missing", "project.item_missing", "project.layers_missing",
    "project.mutation_invalid", "project.name_required", "project.last_composition", "project.asset_missing",
    "project.directory_cycle", "project.precompose_cycle", "project.composition_reference_missing",
    "project.confirmation_required", "project.confirmation_stale", "project.mutation_failed",
    "project.history_conflict", "project.mutation_confirm", "project.confirm_delete_composition",
    "project.confirm_delete_directory", "project.confirm_delete_entries", "project.confirm_remove_asset",
    "project.confirm_relink_changed_media", "project.history.create_composition",
    "project.history.rename_composition", "project.history.duplicate_composition",
    "project.history.delete_composition", "project.history.precompose_layers", "project.history.create_directory",
    "project.history.rename_directory", "project.history.move_directory", "project.history.delete_directory",
    "project.history.delete_entries", "project.history.move_project_entries", "project.history.import_asset",
    "project.history.rename_asset", "project.history.remove_asset", "project.history.relink_asset",
    // Media.
    "media.source_missing", "media.source_unreadable", "media.probe_unsupported", "media.relink_kind_mismatch",
    "media.source_changed_on_disk", "media.relink_fingerprint_mismatch",
    // Settings files and the diagnostics bundle.
    "settings.load_failed", "settings.save_failed", "settings.io_failed", "diagnostics.prepare_failed",
    "diagnostics.export_failed",
    // Export: validation, stage failures and progress.
    "export.backend_unavailable", "export.validation.alpha_unsupported", "export.validation.bitrate",
    "export.validation.destination_exists", "export.validation.dimensions", "export.validation.duration",
    "export.validation.filename", "export.validation.frame_rate", "export.validation.output_required",
    "export.validation.revision", "export.document_changed", "export.frame_size_mismatch",
    "export.worker_abandoned", "export.timeout", "export.frame_source_failed", "export.staging_failed",
    "export.render_failed", "export.frame_write_failed", "export.audio_failed", "export.encoder_failed",
    "export.verify_failed", "export.publish_failed", "export.progress.validating",
    "export.progress.initializing_gpu", "export.progress.preparing_scene", "export.progress.rendering_frame",
    "export.progress.rendering_audio", "export.progress.encoding", "export.progress.verifying",
    "export.progress.publishing", "export.progress.finished", "export.cancelled", "export.progress.error",
};

std::vector<std::string> listed_screen_keys() {
  std::ifstream in(std::string(QUORBLE_TEST_DATA_DIR) + "/catalogue_keys.txt");
  std::vector<std::string> keys;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.front() != '#') keys.push_back(line);
  }
  return keys;
}

std::string without_trailing_colons(std::string_view label) {
  std::string_view s = core::trim_white_space(label);
  while (s.ends_with(':')) s.remove_suffix(1);
  return std::string(core::trim_white_space(s));
}

TEST(CatalogueContent, HoldsExactlyTheListedKeysAndOurOwnMessageKeys) {
  const std::vector<std::string> listed = listed_screen_keys();
  ASSERT_FALSE(listed.empty()) << "the key list was not read";
  std::set<std::string> expected;
  for (const std::string& key : listed) EXPECT_TRUE(expected.insert(key).second) << key << " is listed twice";
  for (const std::string_view key : kOwnMessageKeys) EXPECT_TRUE(expected.emplace(key).second) << key;

  std::set<std::string> held;
  for (std::size_t i = 0; i < catalogue_row_count(); ++i) held.emplace(catalogue_row(i).key);

  for (const std::string& key : expected) EXPECT_TRUE(held.contains(key)) << key << " has no row";
  for (const std::string& key : held) EXPECT_TRUE(expected.contains(key)) << key << " is not a listed key";
}

TEST(CatalogueContent, EveryHandedOutMessageKeyHasARow) {
  for (const std::string_view key : kHandedOutMessageKeys) {
    EXPECT_TRUE(EN.get(key).has_value()) << key;
    EXPECT_TRUE(JA.get(key).has_value()) << key;
  }
  // A failed project load is worded under its kind's key in the very English
  // text the facade reports.
  using api::project::ProjectLoadErrorKind;
  for (const auto kind : {ProjectLoadErrorKind::Io, ProjectLoadErrorKind::Parse, ProjectLoadErrorKind::FutureVersion,
                          ProjectLoadErrorKind::Schema, ProjectLoadErrorKind::Reference}) {
    const std::string_view key = api::project::project_load_error_translation_key(kind);
    EXPECT_EQ(EN.get(key), api::project::project_load_error_english_text(kind)) << key;
    EXPECT_TRUE(JA.get(key).has_value()) << key;
  }
}

TEST(CatalogueContent, EveryActionHasItsLabelDescriptionAndCategory) {
  for (const auto& action : api::actions::all_action_descriptors()) {
    for (const std::string& key : {action.label_key, action.description_key}) {
      EXPECT_TRUE(EN.get(key).has_value()) << key;
      EXPECT_TRUE(JA.get(key).has_value()) << key;
    }
    // Both languages name the action differently: a Japanese row that only
    // repeats the English label is an untranslated row.
    EXPECT_NE(EN.get(action.label_key), JA.get(action.label_key)) << action.label_key;
    const std::string_view category = api::actions::action_category_key(action.category);
    EXPECT_TRUE(EN.get(category) && JA.get(category)) << category;
  }
}

// Every row label and option of today's component descriptors reads from the
// catalogue: the English column repeats the model's English label (without
// its colon), and the Japanese label comes through the same lookup the
// inspector uses.
TEST(CatalogueContent, EveryDescriptorLabelAndChoiceHasItsRows) {
  std::vector<const std::vector<cd::PropertyDescriptor>*> property_lists;
  for (const auto& effect : cd::all_effect_descriptors()) property_lists.push_back(&effect.properties);
  for (const auto& content : cd::all_content_descriptors()) property_lists.push_back(&content.properties);
  property_lists.push_back(&cd::motion_blur_property_descriptors());

  std::size_t labels = 0;
  for (const auto* properties : property_lists) {
    for (const cd::PropertyDescriptor& p : *properties) {
      if (p.internal || p.display_label.empty()) continue;
      ++labels;
      const std::string english = without_trailing_colons(p.display_label);
      const std::string key = "property_label." + label_key_suffix(english);
      EXPECT_EQ(EN.get(key), english) << p.name << ": " << key;
      const auto japanese = JA.get(key);
      ASSERT_TRUE(japanese.has_value()) << p.name << ": " << key;
      EXPECT_EQ(property_label(UiLanguage::Japanese, p.display_label), *japanese) << p.name;

      for (const std::string_view choice : p.editor.choices) {
        EXPECT_EQ(property_enum_variant_label(UiLanguage::English, p.name, choice), choice) << p.name;
        EXPECT_NE(property_enum_variant_label(UiLanguage::Japanese, p.name, choice), choice)
            << p.name << ": " << choice << " has no Japanese row";
      }
    }
  }
  EXPECT_GT(labels, 0u);

  for (const auto& content : cd::all_content_descriptors()) {
    EXPECT_TRUE(EN.get(content.label_key) && JA.get(content.label_key)) << content.label_key;
  }
  for (const auto& effect : cd::all_effect_descriptors()) {
    const std::string category = "effects_library.category." + std::string(cd::effect_category_name(effect.category));
    EXPECT_TRUE(EN.get(category) && JA.get(category)) << category;
    // The romaji spellings serve the search in either language, so both
    // tables carry the same text.
    const std::string search = "effect_search." + std::string(effect.id);
    ASSERT_TRUE(JA.get(search).has_value()) << search;
    EXPECT_EQ(EN.get(search), JA.get(search)) << search;
  }
}

}  // namespace
}  // namespace quorble::ui::i18n
