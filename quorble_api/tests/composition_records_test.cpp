#include "api/project/composition_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/composition/composition.h"

namespace quorble::api::project {
namespace {

struct Built {
  core::Composition comp;
  core::EntityId title;
  core::EntityId matte;
};

Built sample_composition() {
  Built b;
  b.comp.id = 4;
  b.comp.name = "Main";
  b.comp.config.duration = 8.0;
  b.comp.in_out_range = std::pair{1.0, 6.0};
  b.comp.loop_enabled = true;
  b.matte = b.comp.create_entity("Matte");
  b.title = b.comp.create_entity("Title");
  EXPECT_TRUE(b.comp.set_parent(b.title, b.matte));
  b.comp.set_expression(b.title, "opacity", "Layer(\"Matte\").opacity");
  return b;
}

TEST(CompositionRecords, RecordReadBackGivesTheSameRecordAndBytes) {
  Built b = sample_composition();
  auto data = composition_data(b.comp);
  ASSERT_TRUE(data) << data.error();
  ASSERT_EQ(data->entities.size(), 2u);
  ASSERT_EQ(data->layer_order.size(), 2u);
  ASSERT_EQ(data->parent_relationships.size(), 2u);
  auto bytes = serialize_composition_content(b.comp);
  ASSERT_TRUE(bytes) << bytes.error();

  auto loaded = composition_from_data(*data, 0, "p.json");
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  auto again = composition_data(*loaded);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *data);
  EXPECT_EQ(*serialize_composition_content(*loaded), *bytes);
  EXPECT_EQ(loaded->in_out_range, b.comp.in_out_range);
  ASSERT_EQ(loaded->scene_graph.layer_order.size(), 2u);
  const core::EntityId top = loaded->scene_graph.layer_order[0];
  EXPECT_EQ(loaded->entity_manager.store.entities.get(top)->persistent_id,
            b.comp.entity_manager.store.entities.get(b.title)->persistent_id);
  EXPECT_EQ(loaded->get_expression(top, "opacity"), "Layer(\"Matte\").opacity");
  EXPECT_TRUE(loaded->get_parent(top).has_value());
}

TEST(CompositionRecords, EntitiesAndParentPairsAreSortedAndDefaultsFillAMissingLayerRecord) {
  core::Composition comp;
  comp.id = 1;
  std::vector<core::EntityId> made;
  for (const char* id : {"b", "a", "ab"}) {
    made.push_back(comp.create_entity("L"));
    comp.set_persistent_id(made.back(), id);
  }
  comp.entity_manager.store.metadata.erase(made[0]);
  auto data = composition_data(comp);
  ASSERT_TRUE(data) << data.error();
  std::vector<std::string> ids;
  for (const EntityData& e : data->entities) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "ab", "b"}));
  EXPECT_EQ(data->parent_relationships.front(), (std::pair<std::string, std::optional<std::string>>{"a", std::nullopt}));
  const core::LayerMetadata& fallback = data->entities[2].layer;
  EXPECT_EQ(fallback.name, "");
  EXPECT_EQ(fallback.duration, 5.0);
  EXPECT_EQ(fallback.motion_blur_samples, 8u);
  EXPECT_EQ(fallback.motion_blur_shutter_angle, 180.0f);
  EXPECT_TRUE(fallback.visible);
  EXPECT_TRUE(fallback.viewport_hit_test_enabled);
  EXPECT_FALSE(fallback.label_color.has_value());

  comp.entity_manager.store.components.erase(made[1]);
  auto refused = composition_data(comp);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "entity has no component stack");
}

// A stored layer whose entity name and layer record name differ (saved
// while new layers' records held a placeholder) loads with the entity's
// name on both, the name the rest of the document refers to; the
// expressions of other layers that name it keep their stored text: loading
// is no rename.
TEST(CompositionRecords, LoadingSetsLayerNamesWithoutRewritingOtherLayersExpressions) {
  Built b = sample_composition();
  auto data = composition_data(b.comp);
  ASSERT_TRUE(data) << data.error();
  for (EntityData& e : data->entities) {
    if (e.name == "Matte") e.layer.name = "Renamed";
  }
  auto loaded = composition_from_data(*data, 0, "p.json");
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  const core::EntityId title = loaded->scene_graph.layer_order[0];
  const core::EntityId matte = loaded->scene_graph.layer_order[1];
  EXPECT_EQ(loaded->get_expression(title, "opacity"), "Layer(\"Matte\").opacity");
  EXPECT_EQ(loaded->entity_manager.store.entities.get(matte)->name, "Matte");
  EXPECT_EQ(loaded->get_layer(matte)->name, "Matte");
}

TEST(CompositionRecords, InOutRangeIsClampedIntoTheDuration) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double duration;
    std::optional<std::pair<double, double>> stored;
    std::optional<std::pair<double, double>> loaded;
  };
  const Case cases[] = {
      {10.0, std::pair{-2.0, 12.0}, std::pair{0.0, 10.0}},
      {10.0, std::pair{7.0, 3.0}, std::nullopt},
      {10.0, std::pair{1.0, inf}, std::nullopt},
      {nan, std::pair{1.0, 2.0}, std::nullopt},
      {10.0, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    CompositionData data;
    data.id = 1;
    data.config.duration = c.duration;
    data.in_out_range = c.stored;
    auto loaded = composition_from_data(data, 0, "p.json");
    ASSERT_TRUE(loaded) << loaded.error().to_string();
    EXPECT_EQ(loaded->in_out_range, c.loaded) << c.duration;
  }
}

TEST(CompositionRecords, ReferenceFaultsNameTheirLocationAndLayer) {
  const auto entity = [](std::string id) {
    EntityData e;
    e.id = std::move(id);
    e.name = e.layer.name = "L";
    return e;
  };
  struct Case {
    std::vector<EntityData> entities;
    std::vector<std::string> order;
    std::vector<std::pair<std::string, std::optional<std::string>>> parents;
    ProjectLoadErrorKind kind;
    std::string message, location, who;
  };
  EntityData bad_components = entity("c");
  bad_components.components = nlohmann::json::object();
  const std::vector<Case> cases = {
      {{entity("   ")}, {}, {}, ProjectLoadErrorKind::Reference, "entity persistent ID is empty or duplicated",
       "$.compositions[2].entities[0].id", "   "},
      {{entity("a"), entity("a")}, {}, {}, ProjectLoadErrorKind::Reference,
       "entity persistent ID is empty or duplicated", "$.compositions[2].entities[1].id", "a"},
      {{entity("a"), bad_components}, {}, {}, ProjectLoadErrorKind::Schema, "",
       "$.compositions[2].entities[1].components", "c"},
      {{entity("a")}, {}, {{"a", std::nullopt}, {"x", "a"}}, ProjectLoadErrorKind::Reference,
       "parent relationship references a missing child", "$.compositions[2].parent_relationships[1][0]", "x"},
      {{entity("a")}, {}, {{"a", "y"}}, ProjectLoadErrorKind::Reference,
       "parent relationship references a missing parent", "$.compositions[2].parent_relationships[0][1]", "y"},
      {{entity("a")}, {"a", "z"}, {}, ProjectLoadErrorKind::Reference, "layer order references a missing entity",
       "$.compositions[2].layer_order[1]", "z"},
      {{entity("a")}, {"a", "a"}, {}, ProjectLoadErrorKind::Reference, "layer order contains a duplicate entity",
       "$.compositions[2].layer_order[1]", "a"},
  };
  for (const Case& c : cases) {
    CompositionData data;
    data.id = 1;
    data.entities = c.entities;
    data.layer_order = c.order;
    data.parent_relationships = c.parents;
    auto loaded = composition_from_data(data, 2, "p.json");
    ASSERT_FALSE(loaded) << c.location;
    EXPECT_EQ(loaded.error().kind, c.kind) << c.location;
    if (!c.message.empty()) {
      EXPECT_EQ(loaded.error().diagnostic, c.message);
    }
    EXPECT_FALSE(loaded.error().diagnostic.empty());
    EXPECT_EQ(loaded.error().location, c.location);
    EXPECT_EQ(loaded.error().entity, c.who);
    EXPECT_EQ(loaded.error().path, "p.json");
  }
}

TEST(CompositionRecords, IdsDifferingByALeadingSpaceAreDistinctAndUnlistedLayersStayOutOfTheOrder) {
  CompositionData data;
  data.id = 1;
  for (const char* id : {"a", " a"}) {
    EntityData e;
    e.id = id;
    e.name = e.layer.name = "L";
    data.entities.push_back(e);
  }
  data.layer_order = {" a"};
  auto loaded = composition_from_data(data, 0, "p.json");
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(loaded->entity_count(), 2u);
  ASSERT_EQ(loaded->scene_graph.layer_order.size(), 1u);
  EXPECT_EQ(loaded->entity_manager.store.entities.get(loaded->scene_graph.layer_order[0])->persistent_id, " a");
  EXPECT_TRUE(loaded->entity_manager.store.stack(loaded->scene_graph.layer_order[0])->empty());
}

TEST(CompositionRecords, ContentBytesAreCompactAndFollowEveryContentChange) {
  Built b = sample_composition();
  b.comp.in_out_range.reset();
  const std::string before = *serialize_composition_content(b.comp);
  EXPECT_EQ(before, *serialize_composition_content(b.comp));
  EXPECT_EQ(before.find('\n'), std::string::npos);
  EXPECT_NE(before.find("\"in_out_range\":null"), std::string::npos);
  EXPECT_NE(before.find("\"label_color\":null"), std::string::npos);
  EXPECT_NE(before.find("\"mask_layer\":null"), std::string::npos);

  core::LayerMetadata hidden = *b.comp.get_layer(b.title);
  hidden.visible = false;
  ASSERT_TRUE(b.comp.set_layer(b.title, hidden));
  const std::string after = *serialize_composition_content(b.comp);
  EXPECT_NE(after, before);
  b.comp.current_time = 3.0;
  EXPECT_EQ(*serialize_composition_content(b.comp), after);
}

}  // namespace
}  // namespace quorble::api::project
