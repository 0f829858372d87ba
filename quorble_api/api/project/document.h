#pragma once

// The project document: the records a project is stored as, their pretty
// text writer, their value writer (the form the content revision hashes)
// and their readers.
//
// Every record lists its fields once, in `visit_fields`; writing, reading
// and the value form all derive from that list. Keys are written in list
// order, each always present (an absent optional as null, an empty list as
// []); readers match keys exactly, skip unknown keys, refuse a key given
// twice and default only the fields marked optional.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "api/project/load_error.h"
#include "core/base/json_read.h"
#include "core/components/metadata.h"
#include "core/composition/composition.h"
#include "core/project/project.h"

namespace quorble::api::project {

inline constexpr std::uint32_t PROJECT_SCHEMA_VERSION = recovery::kProjectSchemaVersion;

// Whether a reader refuses a record without the field.
enum class FieldPresence : std::uint8_t { Required, Optional };

// A composition's settings are the model's composition settings, stored
// whole; every key is required.
struct CompositionConfigData {
  static constexpr std::string_view kName = "CompositionConfigData";
  template <class Self, class F>
  static void visit_fields(Self& r, F&& f) {
    using enum FieldPresence;
    f("width", r.width, Required);
    f("height", r.height, Required);
    f("frame_rate", r.frame_rate, Required);
    f("duration", r.duration, Required);
    f("msaa_enabled", r.msaa_enabled, Required);
    f("msaa_sample_count", r.msaa_sample_count, Required);
    f("motion_blur_enabled", r.motion_blur_enabled, Required);
    f("motion_blur_samples", r.motion_blur_samples, Required);
    f("motion_blur_shutter_angle", r.motion_blur_shutter_angle, Required);
    f("camera_position", r.camera_position, Required);
    f("camera_rotation_deg", r.camera_rotation_deg, Required);
    f("camera_fov_deg", r.camera_fov_deg, Required);
  }
};

// A layer's settings are the layer metadata of the model, stored whole.
struct LayerPropsData {
  static constexpr std::string_view kName = "LayerPropsData";
  template <class Self, class F>
  static void visit_fields(Self& m, F&& f) {
    using enum FieldPresence;
    f("name", m.name, Required);
    f("visible", m.visible, Required);
    f("is_3d_layer", m.is_3d_layer, Required);
    f("is_camera_layer", m.is_camera_layer, Required);
    f("camera_fov_deg", m.camera_fov_deg, Required);
    f("viewport_hit_test_enabled", m.viewport_hit_test_enabled, Required);
    f("label_color", m.label_color, Optional);
    f("solo", m.solo, Required);
    f("start_time", m.start_time, Required);
    f("duration", m.duration, Required);
    f("blend_mode", m.blend_mode, Required);
    f("motion_blur_enabled", m.motion_blur_enabled, Required);
    f("motion_blur_samples", m.motion_blur_samples, Required);
    f("motion_blur_shutter_angle", m.motion_blur_shutter_angle, Required);
    f("mask_layer", m.mask_layer, Optional);
    f("mask_mode", m.mask_mode, Required);
  }
};

struct EntityData {
  // The layer's persistent id.
  std::string id;
  std::string name;
  core::LayerMetadata layer;
  // The layer's component stack in its own JSON form, kept opaque.
  nlohmann::json components = nlohmann::json::array();
  // Set instead of `components` by a record made for writing straight
  // away (project_data_for_writing): the writers then take the stack from
  // the live project without building its tree. Never read by a reader.
  const core::ComponentStack* live_components = nullptr;

  static constexpr std::string_view kName = "EntityData";
  template <class Self, class F>
  static void visit_fields(Self& r, F&& f) {
    using enum FieldPresence;
    f("id", r.id, Required);
    f("name", r.name, Required);
    f("layer", r.layer, Required);
    f("components", r.components, Required);
  }
  friend bool operator==(const EntityData&, const EntityData&) = default;
};

struct CompositionData {
  std::uint32_t id = 0;
  std::string name;
  core::CompositionConfig config;
  std::optional<std::pair<double, double>> in_out_range;
  bool loop_enabled = false;
  std::vector<EntityData> entities;
  std::vector<std::string> layer_order;
  std::vector<std::pair<std::string, std::optional<std::string>>> parent_relationships;

  static constexpr std::string_view kName = "CompositionData";
  template <class Self, class F>
  static void visit_fields(Self& r, F&& f) {
    using enum FieldPresence;
    f("id", r.id, Required);
    f("name", r.name, Required);
    f("config", r.config, Required);
    f("in_out_range", r.in_out_range, Optional);
    f("loop_enabled", r.loop_enabled, Optional);
    f("entities", r.entities, Required);
    f("layer_order", r.layer_order, Required);
    f("parent_relationships", r.parent_relationships, Required);
  }
  friend bool operator==(const CompositionData&, const CompositionData&) = default;
};

struct ProjectData {
  std::uint32_t version = PROJECT_SCHEMA_VERSION;
  std::optional<std::uint32_t> last_opened_composition_id;
  double last_opened_time = 0.0;
  // The asset registry's saved state; the proxy settings in the form the
  // media layer gives them.
  core::ProjectAssetManagerInner assets;
  nlohmann::json proxy_config = nlohmann::json::object();
  std::vector<CompositionData> compositions;
  std::vector<core::ProjectDirectory> directories;
  std::vector<core::ProjectItemDirectoryAssignment> item_directory_assignments;
  std::uint64_t next_directory_id = 1;

  static constexpr std::string_view kName = "ProjectData";
  template <class Self, class F>
  static void visit_fields(Self& r, F&& f) {
    using enum FieldPresence;
    f("version", r.version, Required);
    f("last_opened_composition_id", r.last_opened_composition_id, Optional);
    f("last_opened_time", r.last_opened_time, Required);
    f("assets", r.assets, Required);
    f("proxy_config", r.proxy_config, Required);
    f("compositions", r.compositions, Required);
    f("directories", r.directories, Optional);
    f("item_directory_assignments", r.item_directory_assignments, Optional);
    f("next_directory_id", r.next_directory_id, Optional);
  }
  friend bool operator==(const ProjectData&, const ProjectData&) = default;
};

// The document as pretty text (two-space indentation, no final line
// break). A value the reader could not take back (a non-finite number) is
// refused, naming its place ("non-finite value at $.compositions[0]...").
tl::expected<std::string, std::string> write_project_document(const ProjectData& data);
// The same document compactly, and one composition compactly.
tl::expected<std::string, std::string> write_project_document_compact(const ProjectData& data);
tl::expected<std::string, std::string> write_composition_data(const CompositionData& data);

// The document as a value tree: keys in ascending byte order, f32 widened
// exactly, non-finite numbers as null.
nlohmann::json project_document_value(const ProjectData& data);

// The text of that tree written compactly, without the tree: what the
// content revision hashes. `neutral_last_opened` writes the last-opened
// composition as null and its time as 0.0.
tl::expected<std::string, std::string> write_project_document_canonical(const ProjectData& data,
                                                                       bool neutral_last_opened);

// Reads a record from a parsed tree (errors carry the JSON path).
core::JsonResult<ProjectData> read_project_data(const nlohmann::json& value);
core::JsonResult<CompositionData> read_composition_data(const nlohmann::json& value);

// The document's "version": a Parse error for text that is not one JSON
// value, a Schema error at "$.version" unless it is an unsigned 32-bit
// integer written without fraction or exponent.
tl::expected<std::uint32_t, ProjectLoadError> read_project_version(std::string_view text,
                                                                 const std::filesystem::path& path);

// Reads document text: JSON syntax errors are Parse errors, a version other
// than the current one a FutureVersion error at "$.version", any record
// error a Schema error at its line and column.
tl::expected<ProjectData, ProjectLoadError> decode_project_data(std::string_view text,
                                                                const std::filesystem::path& path);

}  // namespace quorble::api::project
