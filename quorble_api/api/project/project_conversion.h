#pragma once

// The live project as its document record and back.
//
// Converting a project is also its save-time check: a project without a
// composition, remembering a composition it does not hold, or remembering
// a time that is not a finite non-negative number is refused. Every list
// of the record is sorted, so its order never depends on hash maps.
// Rebuilding a project from a record checks every reference inside it
// (folders and their tree, layers, parents, layer orders, composition ids,
// folder placements, the last-opened composition) and stops at the first
// problem with its JSON location.

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "api/diagnostics/general_error.h"
#include "api/project/document.h"
#include "api/project/load_error.h"
#include "core/project/project.h"
#include "core/video/proxy/proxy_config.h"

namespace quorble::api::project {

// The proxy settings as the document stores them: {"enabled": <bool>,
// "resolution": "<name>"}; read also from [enabled, resolution].
nlohmann::json proxy_config_json(const core::ProxyConfig& config);
core::JsonResult<core::ProxyConfig> read_proxy_config_json(const nlohmann::json& value);

// The record of the project with the process-wide proxy settings.
tl::expected<ProjectData, diagnostics::GeneralError> project_data(const core::Project& project);
tl::expected<ProjectData, diagnostics::GeneralError> project_data(const core::Project& project,
                                                                  const core::ProxyConfig& proxy_config);

// The record with every entity referring to its live component stack
// (EntityData::live_components) instead of a tree: for writing at once,
// valid only while the project is unchanged.
tl::expected<ProjectData, diagnostics::GeneralError> project_data_for_writing(const core::Project& project);

// The project document's pretty bytes.
tl::expected<std::string, diagnostics::GeneralError> serialize_project(const core::Project& project);

// Rebuilds the project from a record whose version was accepted; the
// document's registry becomes the project's, shared by every composition.
tl::expected<core::Project, ProjectLoadError> project_from_data(ProjectData data,
                                                                const std::filesystem::path& path);

}  // namespace quorble::api::project
