#pragma once

// Saving a project in the form the target path selects: a plain document, a
// directory package ("project.json" beside a pruned "manifest.json") or a
// single-file package written whole.
//
// The roads that take the project check its invariants (a composition to
// open, no composition nesting itself, folders and placements that exist)
// before anything is written, and a single-file package embeds again the
// assets that were unpacked from a package. The roads that take a document
// record write it as given: they serve callers that built the record
// themselves.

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
class Project;
class ProjectAssetManager;
}  // namespace quorble::core

namespace quorble::api::project {

struct SerializedProject {
  std::string bytes;
  DocumentContentRevision revision = 0;
};

// The pretty document and the revision of the same record; fails before
// producing any bytes when either cannot be built.
tl::expected<SerializedProject, diagnostics::GeneralError> serialize_project_with_revision(const ProjectData& data);

struct PublishedPackage {
  std::filesystem::path path;
  DocumentContentRevision revision = 0;
};

// ---- The project ---------------------------------------------------------------

// The form is chosen from the path: an existing folder is a directory
// package, a "*.quorble" path (any letter case) a single-file package that
// embeds `cached_embedded_asset_ids`, anything else a plain document. A
// project that breaks its invariants is refused at Validate with the
// AppError's display text and nothing is written.
tl::expected<void, ProjectSaveError> save_project(const core::Project& project, const std::filesystem::path& path);
tl::expected<DocumentContentRevision, ProjectSaveError> save_project_with_revision(
    const core::Project& project, const std::filesystem::path& path);

// A plain document, written atomically after the invariants were checked.
tl::expected<void, ProjectSaveError> save_project_document(const core::Project& project,
                                                           const std::filesystem::path& path);
tl::expected<DocumentContentRevision, ProjectSaveError> save_project_document_with_revision(
    const core::Project& project, const std::filesystem::path& path);

// Writes a single-file package holding the document, the manifest and the
// files of the listed assets (ascending id; composition assets are passed
// over), through a temporary sibling renamed over the path in one step, so
// the path holds the old package or the new one at every moment; stale
// temporaries of earlier saves go first. A path without the package
// extension gets it. The invariants are checked first; their AppError
// travels inside the general error.
tl::expected<PublishedPackage, diagnostics::GeneralError> save_project_package_with_revision(
    const core::Project& project, const std::filesystem::path& path, const std::set<std::uint64_t>& embed);

// ---- A document record ---------------------------------------------------------

// Writes a plain document atomically; a record that cannot be written is
// refused at Validate and nothing is created.
tl::expected<DocumentContentRevision, ProjectSaveError> save_project_document_with_revision(
    const ProjectData& data, const std::filesystem::path& path);

// The package writer for a record whose asset files `assets` locates.
tl::expected<PublishedPackage, diagnostics::GeneralError> save_project_package_with_revision(
    const ProjectData& data, const core::ProjectAssetManager& assets, const std::filesystem::path& path,
    const std::set<std::uint64_t>& embed);

// The dispatch of save_project_with_revision for a record, embedding `embed`
// in a single-file package.
tl::expected<DocumentContentRevision, ProjectSaveError> save_project_data_with_revision(
    const ProjectData& data, const core::ProjectAssetManager& assets, const std::filesystem::path& path,
    const std::set<std::uint64_t>& embed);

}  // namespace quorble::api::project
