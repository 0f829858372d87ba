#pragma once

// The stored form of the asset registry, the project folders and the
// folder placements of project items.
//
// Keys are written in the order each record lists its fields, every key
// always present (an empty optional as null). Readers take keys in any
// order, skip unknown keys at every depth, refuse a key given twice,
// accept a record also as an array of its values, read integers exactly
// (ids, sizes and hashes use the full 64-bit range) and accept variant
// names only as spelled. The registry's members are written by ascending
// id, so equal registries give equal bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>
#include <tl/expected.hpp>

#include "core/base/json_read.h"
#include "core/project/asset_registry.h"
#include "core/project/project.h"

namespace quorble::core {

class JsonWriter;

// Why a record cannot be written: "path contains invalid UTF-8 characters",
// or a number the reader could not take back ("non-finite value at
// <where>", <where> relative to the record, e.g. ".assets.7.metadata").
using ProjectJsonWriteResult = tl::expected<void, std::string>;

ProjectJsonWriteResult write_asset_registry_json(JsonWriter& writer,
                                                 const ProjectAssetManagerInner& registry);
ProjectJsonWriteResult write_project_directory_json(JsonWriter& writer,
                                                    const ProjectDirectory& directory);
ProjectJsonWriteResult write_item_assignment_json(JsonWriter& writer,
                                                  const ProjectItemDirectoryAssignment& assignment);

// The same records as value trees (for comparing content). A modification
// time above the 64-bit range is held as a wide integer (json_u128.h), so
// the value keeps the exact number the text holds.
Json asset_registry_value(const ProjectAssetManagerInner& registry);
Json project_directory_value(const ProjectDirectory& directory);
Json item_assignment_value(const ProjectItemDirectoryAssignment& assignment);

// Member keys of these records whose integers may exceed 64 bits; a
// document's parser keeps their values exactly (json_parse.h).
inline constexpr std::string_view kProjectJsonWideIntegerKeys[] = {"modified_unix_nanos"};

JsonResult<ProjectAssetManagerInner> read_asset_registry_json(const Json& value);
JsonResult<ProjectDirectory> read_project_directory_json(const Json& value);
JsonResult<ProjectItemDirectoryAssignment> read_item_assignment_json(const Json& value);


}  // namespace quorble::core
