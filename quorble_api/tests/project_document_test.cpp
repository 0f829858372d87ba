#include "api/project/document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "api/project/composition_records.h"
#include "api/project/content_revision.h"
#include "api/project/project_conversion.h"
#include "api/session/project_revision.h"
#include "core/base/json_parse.h"
#include "core/base/json_write.h"
#include "core/components/content/content.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/motion_blur.h"
#include "core/composition/composition.h"

namespace quorble::api::project {
namespace {

ProjectData sample_project() {
  ProjectData data;
  data.last_opened_composition_id = 2;
  data.last_opened_time = 1.25;
  core::ProjectAsset clip;
  clip.id = 3;
  clip.name = "clip.mov";
  clip.file_path = "/media/clip.mov";
  clip.metadata = core::VideoMetadata{640, 360, 2.5, 25.0, "h264", 62, false};
  clip.imported_at = "Now";
  data.assets.assets.emplace(3, clip);
  data.assets.next_id = 4;
  data.directories.push_back(core::ProjectDirectory{1, "Footage", std::nullopt});
  data.directories.push_back(core::ProjectDirectory{4, "Shots", 1});
  data.item_directory_assignments.push_back({core::ProjectItemRef::asset(3), 4});
  data.proxy_config = nlohmann::json::parse(R"({"enabled":false})");
  CompositionData comp;
  comp.id = 2;
  comp.name = "Main \"comp\"";
  comp.config.motion_blur_shutter_angle = 0.1f;
  comp.config.camera_position = {1.5f, -2.0f, 0.1f};
  comp.in_out_range = std::pair{0.5, 4.0};
  comp.loop_enabled = true;
  EntityData layer;
  layer.id = "layer-a";
  layer.name = "Title";
  layer.layer.name = "Title";
  layer.layer.start_time = 0.1;
  layer.layer.duration = 3.0;
  layer.layer.label_color = core::LayerLabelColor::Purple;
  layer.layer.blend_mode = core::BlendMode::SoftLight;
  layer.layer.mask_layer = "Matte";
  layer.layer.mask_mode = core::MaskMode::InverseLuminance;
  layer.components = nlohmann::json::parse(R"([{"LayerTransform":{"position":{"combined":{"base":[1,2,3]}}}}])");
  comp.entities.push_back(layer);
  EntityData second;
  second.id = "layer-b";
  second.name = "Matte";
  second.layer.name = "Matte";
  comp.entities.push_back(second);
  comp.layer_order = {"layer-a", "layer-b"};
  comp.parent_relationships = {{"layer-a", "layer-b"}, {"layer-b", std::nullopt}};
  data.compositions.push_back(comp);
  data.next_directory_id = 5;
  return data;
}

TEST(ProjectDocument, WriteReadWriteGivesIdenticalBytesAndEqualRecords) {
  const ProjectData data = sample_project();
  auto text = write_project_document(data);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text->rfind("{\n  \"version\": 7,\n  \"last_opened_composition_id\": 2,", 0), 0u);
  EXPECT_NE(text->back(), '\n');
  auto read = decode_project_data(*text, "p.json");
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*read, data);
  EXPECT_EQ(*write_project_document(*read), *text);
  EXPECT_EQ(read->compositions[0].config.motion_blur_shutter_angle, 0.1f);
}

TEST(ProjectDocument, OptionalKeysTakeTheirDefaultsAndNullReadsAsMissing) {
  ProjectData data = sample_project();
  data.directories.clear();
  data.item_directory_assignments.clear();
  data.next_directory_id = 1;
  data.last_opened_composition_id.reset();
  data.compositions[0].in_out_range.reset();
  data.compositions[0].loop_enabled = false;
  data.compositions[0].entities[0].layer.label_color.reset();
  data.compositions[0].entities[0].layer.mask_layer.reset();
  nlohmann::json value = nlohmann::json::parse(*write_project_document(sample_project()));
  value.erase("directories");
  value.erase("item_directory_assignments");
  value.erase("next_directory_id");
  value["last_opened_composition_id"] = nullptr;
  value["compositions"][0].erase("in_out_range");
  value["compositions"][0].erase("loop_enabled");
  value["compositions"][0]["entities"][0]["layer"].erase("label_color");
  value["compositions"][0]["entities"][0]["layer"]["mask_layer"] = nullptr;
  value["compositions"][0]["unknown"] = {{"deep", {1, 2, {{"x", 1}}}}};
  auto read = decode_project_data(value.dump(), "p.json");
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*read, data);
}

TEST(ProjectDocument, RefusedFieldsAreNamed) {
  struct Case {
    const char* pointer;
    nlohmann::json value;  // null with erase = true removes the key
    bool erase;
    const char* message_part;
  };
  const std::vector<Case> cases{
      {"/compositions/0/entities/0/layer/start_time", nullptr, true, "missing field `start_time`"},
      {"/compositions/0/config/frame_rate", 29.97, false, "u32"},
      {"/compositions/0/config/frame_rate", -1, false, "u32"},
      {"/compositions/0/loop_enabled", nullptr, false, "a boolean"},
      {"/compositions/0/entities/0/layer/blend_mode", "softlight", false, "unknown variant"},
      {"/compositions/0/entities/0/layer/blend_mode", "SoftLight ", false, "unknown variant"},
      {"/compositions/0/entities/0/layer/label_color", "Purple", false, "Purple"},
      {"/compositions/0/in_out_range", nlohmann::json::array(), false, "tuple of size 2"},
      {"/compositions/0/config/camera_position", {1, 2}, false, "length 3"},
      {"/compositions/0/entities/0/layer", "x", false, "struct LayerPropsData"},
      {"/last_opened_time", nullptr, true, "missing field `last_opened_time`"},
  };
  const nlohmann::json good = nlohmann::json::parse(*write_project_document(sample_project()));
  for (const Case& c : cases) {
    nlohmann::json doc = good;
    const nlohmann::json::json_pointer ptr(c.pointer);
    if (c.erase) {
      doc[ptr.parent_pointer()].erase(ptr.back());
    } else {
      doc[ptr] = c.value;
    }
    auto r = decode_project_data(doc.dump(2), "p.json");
    ASSERT_FALSE(r) << c.pointer;
    EXPECT_EQ(r.error().kind, ProjectLoadErrorKind::Schema) << c.pointer;
    EXPECT_NE(r.error().diagnostic.find(c.message_part), std::string::npos) << r.error().diagnostic;
    ASSERT_TRUE(r.error().location);
    EXPECT_EQ(r.error().location->rfind("line ", 0), 0u);
  }
  // Two missing keys: the first in field order is named.
  nlohmann::json doc = good;
  doc["compositions"][0]["entities"][0]["layer"].erase("visible");
  doc["compositions"][0]["entities"][0]["layer"].erase("solo");
  EXPECT_NE(decode_project_data(doc.dump(), "p").error().diagnostic.find("`visible`"), std::string::npos);
  // Whole numbers are taken for f64 fields.
  doc = good;
  doc["compositions"][0]["config"]["duration"] = 30;
  EXPECT_EQ(decode_project_data(doc.dump(), "p")->compositions[0].config.duration, 30.0);
}

TEST(ProjectDocument, VersionAndSyntaxErrors) {
  auto six = decode_project_data(R"({"version": 6})", "p.json");
  ASSERT_FALSE(six);
  EXPECT_EQ(six.error().kind, ProjectLoadErrorKind::FutureVersion);
  EXPECT_EQ(six.error().found_version, 6u);
  EXPECT_EQ(six.error().to_string(), "unsupported project version 6; expected 7 at $.version");
  EXPECT_EQ(decode_project_data(R"({"version": "7"})", "p").error().kind, ProjectLoadErrorKind::Schema);
  EXPECT_EQ(decode_project_data(R"({"version": 7,)", "p").error().kind, ProjectLoadErrorKind::Parse);
  EXPECT_TRUE(decode_project_data(R"({"version": 7,)", "p").error().location);
}

TEST(ProjectDocument, NonFiniteValuesAreRefusedNamingTheField) {
  ProjectData data = sample_project();
  data.compositions[0].entities[0].layer.duration = std::numeric_limits<double>::infinity();
  EXPECT_EQ(write_project_document(data).error(), "non-finite value at $.compositions[0].entities[0].layer.duration");
  data = sample_project();
  data.compositions[0].config.camera_position[1] = std::nanf("");
  EXPECT_EQ(write_project_document(data).error(), "non-finite value at $.compositions[0].config.camera_position");
  data = sample_project();
  data.compositions[0].entities[1].components = nlohmann::json::array({std::nan("")});
  EXPECT_EQ(write_project_document(data).error(), "non-finite value at $.compositions[0].entities[1].components");
}

TEST(ProjectDocument, ValueFormSortsKeysAndWidensFloats) {
  const nlohmann::json v = project_document_value(sample_project());
  std::vector<std::string> keys;
  for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"assets", "compositions", "directories", "item_directory_assignments",
                                            "last_opened_composition_id", "last_opened_time", "next_directory_id",
                                            "proxy_config", "version"}));
  EXPECT_EQ(v["compositions"][0]["config"]["motion_blur_shutter_angle"].get<double>(), static_cast<double>(0.1f));
  // The revision of the value form does not depend on the last-opened state.
  ProjectData moved = sample_project();
  moved.last_opened_time = 9.0;
  moved.last_opened_composition_id.reset();
  EXPECT_EQ(*project_content_revision_from_value(v), *project_content_revision_from_value(project_document_value(moved)));
}

TEST(ProjectDocument, CanonicalTextIsTheValueTreeWrittenCompactly) {
  ProjectData data = sample_project();
  data.compositions[0].entities[1].components = nlohmann::json::parse(R"([{"b":{"z":1,"a":[0.5,null]}}])");
  const nlohmann::json value = project_document_value(data);
  EXPECT_EQ(*write_project_document_canonical(data, false), core::json_to_text(canonical_json_value(value)));
  EXPECT_EQ(*project_content_revision(data), *project_content_revision_from_value(value));
  ProjectData moved = data;
  moved.last_opened_time = 9.0;
  moved.last_opened_composition_id.reset();
  EXPECT_EQ(*project_content_revision(moved), *project_content_revision(data));
  moved.compositions[0].config.camera_fov_deg += 1.0f;
  EXPECT_NE(*project_content_revision(moved), *project_content_revision(data));
}

// A live project whose layers hold every content kind, an animated split
// transform, an effect and motion blur.
core::Project live_document_project() {
  core::Composition comp;
  comp.id = 3;
  comp.name = "Live \u00e9";
  for (std::size_t k = 0; k < core::kContentKindCount; ++k) {
    const core::EntityId layer = comp.create_entity("Layer " + std::to_string(k));
    comp.set_content(layer, core::Content::create_default(static_cast<core::ContentKind>(k)));
    comp.set_expression(layer, "opacity", "0.5 * time");
  }
  const core::EntityId moved = comp.scene_graph.layer_order.front();
  auto transform = core::read_transform_effect_json(*core::parse_json(R"({
      "position": {"combined": {"base": [1.5, 2.25, 0.1],
                                "keyframes": [{"time": 0.5, "value": [1, 2, 3], "interpolation": "Bezier"}]},
                   "is_split": true, "split_x": 0.1, "split_y": {"base": 2, "expression": "time"}, "split_z": null,
                   "spatial_tangents": [{"time": 0.5, "incoming": [1, 2, 3], "outgoing": [-4, 5e-9, 6e21]}]},
      "scale": {"combined": {"base": [100, 100, 100]}}})"));
  EXPECT_TRUE(transform);
  comp.set_transform_effect(moved, *transform);
  comp.add_effect(moved, core::Effect::create_default(core::EffectKind::Transform));
  comp.set_motion_blur(moved, core::MotionBlurComponent{});
  core::Project project;
  EXPECT_TRUE(project.insert_composition(std::move(comp)));
  project.last_opened_composition_id = 3;
  project.last_opened_time = 1.5;
  return project;
}

TEST(ProjectDocument, WritingFromTheLiveProjectGivesTheTreeRoadsBytesAndRevision) {
  const core::Project project = live_document_project();
  auto with_trees = project_data(project);
  ASSERT_TRUE(with_trees) << with_trees.error().text();
  auto live = project_data_for_writing(project);
  ASSERT_TRUE(live) << live.error().text();
  ASSERT_NE(live->compositions[0].entities[0].live_components, nullptr);

  const std::string expected = *write_project_document(*with_trees);
  EXPECT_EQ(*serialize_project(project), expected);
  EXPECT_EQ(*write_project_document(*live), expected);
  EXPECT_EQ(*write_project_document_compact(*live), *write_project_document_compact(*with_trees));
  EXPECT_NE(expected.find("\"expression\": \"0.5 * time\""), std::string::npos);

  const auto tree_revision = *project_content_revision_from_value(project_document_value(*with_trees));
  EXPECT_EQ(*project_content_revision(*live), tree_revision);
  EXPECT_EQ(*session::project_revision(project), tree_revision);
  // The value form of a live record is built from the stacks too.
  EXPECT_EQ(project_document_value(*live), project_document_value(*with_trees));

  const core::Composition& comp = project.compositions.at(3);
  EXPECT_EQ(*serialize_composition_content(comp), *write_composition_data(*composition_data(comp)));
}

TEST(ProjectDocument, DamagedDocumentsAlwaysGiveAnErrorWithALocation) {
  const std::string good = *write_project_document(sample_project());
  std::mt19937 random(99);
  for (int round = 0; round < 400; ++round) {
    std::string text = good;
    if (round % 2 == 0) {
      text.resize(random() % good.size());
    } else {
      text[random() % text.size()] ^= static_cast<char>(1 << (random() % 8));
    }
    auto r = decode_project_data(text, "p.json");
    if (!r) {
      EXPECT_FALSE(r.error().diagnostic.empty());
      if (r.error().kind == ProjectLoadErrorKind::Parse || r.error().kind == ProjectLoadErrorKind::Schema) {
        EXPECT_TRUE(r.error().location) << r.error().diagnostic;
      }
    }
  }
  // Nesting beyond the reader's limit is an error, not a deep recursion.
  std::string deep = R"({"version":7,"x":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_FALSE(decode_project_data(deep, "p.json"));
}

}  // namespace
}  // namespace quorble::api::project
