#pragma once

// Saving a project document in the form the target path selects: a plain
// document, a directory package ("project.json" beside a pruned
// "manifest.json") or a single-file package written whole.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include <tl/expected.hpp>

#include "api/diagnostics/general_error.h"
#include "api/project/content_revision.h"
#include "api/project/document.h"
#include "api/project/save_error.h"

namespace quorble::core {
class ProjectAssetManager;
}

namespace quorble::api::project {

struct SerializedProject {
  std::string bytes;
  DocumentContentRevision revision = 0;
};

// The pretty document and the revision of the same record; fails before
// producing any bytes when either cannot be built.
tl::expected<SerializedProject, diagnostics::GeneralError> serialize_project_with_revision(const ProjectData& data);

// Writes a plain document atomically; a record that cannot be written is
// refused at Validate and nothing is created.
tl::expected<DocumentContentRevision, ProjectSaveError> save_project_document_with_revision(
    const ProjectData& data, const std::filesystem::path& path);

struct PublishedPackage {
  std::filesystem::path path;
  DocumentContentRevision revision = 0;
};

// Writes a single-file package holding the document, the manifest and the
// files of the listed assets (ascending id), through a temporary sibling;
// an existing package is moved aside until the new one is in place.
tl::expected<PublishedPackage, diagnostics::GeneralError> save_project_package_with_revision(
    const ProjectData& data, const core::ProjectAssetManager& assets, const std::filesystem::path& path,
    const std::set<std::uint64_t>& embed);

// The form is chosen from the path: an existing folder is a directory
// package, a "*.quorble" path a single-file package (embedding `embed`),
// anything else a plain document.
tl::expected<DocumentContentRevision, ProjectSaveError> save_project_data_with_revision(
    const ProjectData& data, const core::ProjectAssetManager& assets, const std::filesystem::path& path,
    const std::set<std::uint64_t>& embed);

}  // namespace quorble::api::project
