#pragma once

// Whether a project mutation is valid now and what it would affect, asked
// without changing anything: the counts of affected compositions, layers,
// assets, folders and items, the confirmation message key, for relinks a
// comparison of the recorded media with the new file, and whether the user
// must confirm. A confirmation binds the request's fingerprint to the
// project's content revision, so it cannot be replayed onto a changed
// project or a different request.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <variant>

#include <tl/expected.hpp>

#include "api/diagnostics/app_error.h"
#include "api/session/mutation_request.h"
#include "core/project/project.h"

namespace quorble::api::diagnostics {
class GeneralError;
}

namespace quorble::api::session {

struct MediaRelinkImpact {
  // Identity hash of the candidate file's source fingerprint.
  std::uint64_t source_identity = 0;
  core::AssetType previous_kind = core::AssetType::Video;
  core::AssetType candidate_kind = core::AssetType::Video;
  // The asset has a recorded fingerprint whose size and sampled content
  // hash equal the candidate's (the modification time is not compared).
  bool fingerprint_matches = false;
  bool dimensions_changed = false;
  bool duration_changed = false;
  bool audio_layout_changed = false;
  bool codec_changed = false;
  friend bool operator==(const MediaRelinkImpact&, const MediaRelinkImpact&) = default;
};

struct ProjectMutationPreview {
  // Translation key of the confirmation message.
  std::string_view message_key = "project.mutation_confirm";
  std::optional<MediaRelinkImpact> relink_impact;
  std::uint64_t compositions = 0;
  std::uint64_t layers = 0;
  std::uint64_t assets = 0;
  std::uint64_t directories = 0;
  std::uint64_t items = 0;
  std::uint8_t kind = 0;
  bool requires_confirmation = false;
  friend bool operator==(const ProjectMutationPreview&, const ProjectMutationPreview&) = default;
};

struct ProjectMutationConfirmation {
  std::uint64_t fingerprint = 0;
  std::uint64_t content_revision = 0;
  ProjectMutationPreview preview;
  friend bool operator==(const ProjectMutationConfirmation&, const ProjectMutationConfirmation&) = default;
};

struct ProjectMutationSummary {
  // False when the request changed nothing.
  bool content_changed = true;
  std::optional<std::uint32_t> created_composition;
  std::optional<std::uint64_t> created_directory;
  // What the front end should select afterwards.
  std::optional<core::ProjectItemRef> selected_item;
  std::optional<core::EntityId> selected_layer;
  // The composition that should become active.
  std::optional<std::uint32_t> active_composition;
};

namespace outcome {
// Nothing was applied: the caller asks the user and executes again with
// the confirmation.
struct ConfirmationRequired {
  ProjectMutationRequest request;
  ProjectMutationPreview preview;
  ProjectMutationConfirmation confirmation;
};
struct Applied {
  ProjectMutationSummary summary;
};
}  // namespace outcome

using ProjectMutationOutcome = std::variant<outcome::ConfirmationRequired, outcome::Applied>;

// A candidate media file as probed now, with the fingerprint read before
// probing.
struct ProbedMedia {
  core::AssetType type = core::AssetType::Video;
  core::AssetMetadata metadata;
  core::MediaSourceFingerprint fingerprint;
};

// An AppError with the code and key whose source chain is the cause's.
diagnostics::AppError project_error(std::string_view code, std::string_view message_key,
                                    const diagnostics::GeneralError& cause);

// Reads the file's fingerprint (missing: "media.source_missing"; other
// failures: "media.source_unreadable") and probes it (failure:
// "media.probe_unsupported"); audio gets the known duration with 44100 Hz
// and 2 channels.
tl::expected<ProbedMedia, diagnostics::AppError> probe_relink_candidate(const std::filesystem::path& path,
                                                                        std::optional<double> audio_duration);

// The comparison of the asset's recorded media with the candidate and the
// decision it leads to: a preview's key and confirmation flag, or the
// fingerprint-mismatch error.
struct RelinkDecision {
  MediaRelinkImpact impact;
  std::string_view message_key;
  bool requires_confirmation = false;
};
tl::expected<RelinkDecision, diagnostics::AppError> classify_relink(const core::ProjectAsset& asset,
                                                                    const ProbedMedia& candidate,
                                                                    RelinkPolicy policy);

struct ProjectUseCases {
  static tl::expected<ProjectMutationPreview, diagnostics::AppError> preview(
      const core::Project& project, const ProjectMutationRequest& request);
  // Nothing when no confirmation is needed; otherwise the
  // ConfirmationRequired outcome bound to the current content revision.
  static tl::expected<std::optional<ProjectMutationOutcome>, diagnostics::AppError> confirmation(
      const core::Project& project, ProjectMutationRequest request);
};

}  // namespace quorble::api::session
