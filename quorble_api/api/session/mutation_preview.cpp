#include "api/session/mutation_preview.h"

#include <cerrno>
#include <cmath>
#include <set>
#include <string>
#include <system_error>

#include "api/diagnostics/general_error.h"
#include "api/session/media_probe.h"
#include "api/session/project_references.h"
#include "api/session/project_revision.h"
#include "core/base/text.h"
#include "core/composition/composition.h"

namespace quorble::api::session {

namespace {

using diagnostics::AppError;
using diagnostics::GeneralError;
using PreviewResult = tl::expected<ProjectMutationPreview, AppError>;
using Check = tl::expected<void, AppError>;

tl::unexpected<AppError> mutation_preview_fail(std::string_view code, std::string_view key) {
  return tl::unexpected(AppError::make(code, key));
}

bool blank(const std::string& name) { return core::trim_white_space(name).empty(); }

Check require_name(const std::string& name) {
  if (blank(name)) return mutation_preview_fail("project.invalid_name", "project.name_required");
  // A project file could not hold the name: saving would fail or change it.
  if (!core::is_valid_utf8(name)) {
    return tl::unexpected(
        project_error("project.invalid_name", "project.name_required", GeneralError("name is not valid UTF-8")));
  }
  return {};
}

Check require_composition(const core::Project& project, std::uint32_t id) {
  if (project.compositions.contains(id)) return {};
  return tl::unexpected(project_error("project.invalid_target", "project.composition_missing",
                                      GeneralError("composition " + std::to_string(id) + " not found")));
}

Check require_directory(const core::Project& project, std::uint64_t id) {
  if (project.directories.contains(id)) return {};
  return mutation_preview_fail("project.invalid_target", "project.directory_missing");
}

Check require_optional_directory(const core::Project& project, const std::optional<std::uint64_t>& id) {
  if (!id) return {};
  return require_directory(project, *id);
}

Check require_asset(const core::Project& project, std::uint64_t id) {
  if (project.assets->get_asset(id)) return {};
  return mutation_preview_fail("project.asset_missing", "project.asset_missing");
}

// Runs the checks in order; the first failure wins.
template <class... C>
Check checks(C&&... c) {
  Check result;
  ((result ? (void)(result = c()) : (void)0), ...);
  return result;
}

ProjectMutationPreview base_preview(const ProjectMutationRequest& request) {
  ProjectMutationPreview preview;
  preview.kind = request.kind_index();
  return preview;
}

PreviewResult preview_kind(const core::Project& project, const ProjectMutationRequest& request,
                           const mutation::CreateComposition& r) {
  if (auto ok = checks([&] { return require_name(r.name); },
                       [&] { return require_optional_directory(project, r.directory); });
      !ok) {
    return tl::unexpected(std::move(ok.error()));
  }
  return base_preview(request);
}

PreviewResult preview_kind(const core::Project& project, const ProjectMutationRequest& request,
                           const mutation::RenameComposition& r) {
  if (auto ok = checks([&] { return require_composition(project, r.composition_id); },
                       [&] { return require_name(r.name); });
      !ok) {
    return tl::unexpected(std::move(ok.error()));
  }
  return base_preview(request);
}

PreviewResult preview_kind(const core::Project& project, const ProjectMutationRequest& request,
                           const mutation::DuplicateComposition& r) {
  if (auto ok = require_composition(project, r.composition_id); !ok) return tl::unexpected(std::move(ok.error()));
  return base_preview(request);
}

PreviewResult preview_kind(const core::Project& project, const ProjectMutationRequest& request,
                           const mutation::DeleteComposition& r) {
  if (auto ok = require_composition(project, r.composition_id); !ok) return tl::unexpected(std::move(ok.error()));
  if (project.compositions.size() < 2) return mutation_preview_fail("project.last_composition", "project.last_composition");
  const ProjectReferenceIndex index = ProjectReferenceIndex::build(project);
  ProjectMutationPreview preview = base_preview(request);
  preview.message_key = "project.confirm_delete_composition";
  preview.compositions = 1;
  preview.layers = index.reference_count(composition_item(r.composition_id));
  preview.requires_confirmation = preview.layers > 0;
  return preview;
}

PreviewResult preview_kind(const core::Project& project, const ProjectMutationRequest& request,
                           const mutation::PrecomposeLayers& r) {
  if (auto ok = checks([&] { return require_name(r.name); },
                       [&] { return require_composition(project, r.composition_id); });
      !ok) {
    return tl::unexpected(std::move(ok.error()));
  }
  const std::vector<core::EntityId> entities = project.compositions.at(r.composition_id).all_entities();
  const std::set<core::EntityId> present(entities.begin(), entities.end());
  bool missing = r.layers.empty() || entities.empty();
  for (const core::EntityId layer : r.layers) missing = missing || !present.contains(layer);
  if (missing) return mutation_preview_fail("project.invalid_target", "project.layers_missing");
  ProjectMutationPreview preview = base_preview(request);
  preview.compositions = 2;
  preview.layers = r.layers.size();
  return preview;
}

PreviewResult preview_kind(const core::Project& project, const ProjectMutationRequest& request,
                           const mutation::CreateDirectory& r) {
  if (auto ok = checks([&] { return require_name(r.name); },
                       [&] { return require_optional_directory(project, r.parent); });
      !ok) {
    return tl::unexpected(std::move(ok.error()));
  }
  return base_preview(request);
}

PreviewResult preview_kind(const core::Project& project, const ProjectMutationRequest& request,
                           const mutation::RenameDirectory& r) {
  if (auto ok = checks([&] { return require_directory(project, r.directory_id); },
                       [&] { return require_name(r.name); });
      !ok) {
    return tl::unexpected(std::move(ok.error()));
  }
  return base_preview(request);
}

PreviewResult preview_kind(const core::Project& project, const ProjectMutationRequest& request,
                           const mutation::MoveDirectory& r) {
  if (auto ok = checks([&] { return require_directory(project, r.directory_id); },
                       [&] { return require_optional_directory(project, r.parent); },
                       [&] { return validate_directory_move(project, r.directory_id, r.parent); });
      !ok) {
    return tl::unexpected(std::move(ok.error()));
  }
  return base_preview(request);
}

PreviewResult preview_kind(const core::Project& project, const ProjectMutationRequest& request,
                           const mutation::DeleteDirectory& r) {
  if (auto ok = require_directory(project, r.directory_id); !ok) return tl::unexpected(std::move(ok.error()));
  const ProjectReferenceIndex index = ProjectReferenceIndex::build(project);
  ProjectMutationPreview preview = base_preview(request);
  preview.message_key = "project.confirm_delete_directory";
  preview.directories = 1 + index.child_directory_count(r.directory_id);
  preview.items = index.item_count(r.directory_id);
  preview.requires_confirmation = preview.directories > 1 || preview.items > 0;
  return preview;
}

PreviewResult preview_kind(const core::Project& project, const ProjectMutationRequest& request,
                           const mutation::DeleteEntries& r) {
  if (r.directories.empty() && r.items.empty()) return mutation_preview_fail("project.invalid_target", "project.item_missing");
  const std::set<std::uint64_t> distinct_dirs(r.directories.begin(), r.directories.end());
  std::set<std::pair<bool, std::uint64_t>> distinct_items;
  for (const auto& item : r.items) {
    const auto composition = item_composition_id(item);
    distinct_items.emplace(composition.has_value(), composition ? *composition : item_asset_id(item).value_or(0));
  }
  if (distinct_dirs.size() != r.directories.size() || distinct_items.size() != r.items.size()) {
    return mutation_preview_fail("project.invalid_target", "project.mutation_invalid");
  }
  for (const std::uint64_t id : r.directories) {
    if (auto ok = require_directory(project, id); !ok) return tl::unexpected(std::move(ok.error()));
  }
  std::uint64_t compositions = 0;
  for (const auto& item : r.items) {
    if (auto ok = require_item(project, item); !ok) return tl::unexpected(std::move(ok.error()));
    if (item_composition_id(item)) ++compositions;
  }
  if (compositions >= project.compositions.size()) {
    return mutation_preview_fail("project.last_composition", "project.last_composition");
  }
  const ProjectReferenceIndex index = ProjectReferenceIndex::build(project);
  ProjectMutationPreview preview = base_preview(request);
  preview.message_key = "project.confirm_delete_entries";
  bool folder_with_contents = false;
  preview.directories = r.directories.size();
  preview.items = r.items.size();
  for (const std::uint64_t id : r.directories) {
    const std::size_t children = index.child_directory_count(id);
    const std::size_t items = index.item_count(id);
    preview.directories += children;
    preview.items += items;
    folder_with_contents = folder_with_contents || children > 0 || items > 0;
  }
  preview.compositions = compositions;
  preview.assets = r.items.size() - compositions;
  for (const auto& item : r.items) preview.layers += index.reference_count(item);
  preview.requires_confirmation = folder_with_contents || preview.layers > 0;
  return preview;
}

PreviewResult preview_kind(const core::Project& project, const ProjectMutationRequest& request,
                           const mutation::MoveProjectEntries& r) {
  if (auto ok = require_optional_directory(project, r.target); !ok) return tl::unexpected(std::move(ok.error()));
  for (const std::uint64_t id : r.directories) {
    if (auto ok = checks([&] { return require_directory(project, id); },
                         [&] { return validate_directory_move(project, id, r.target); });
        !ok) {
      return tl::unexpected(std::move(ok.error()));
    }
  }
  for (const auto& item : r.items) {
    if (auto ok = require_item(project, item); !ok) return tl::unexpected(std::move(ok.error()));
  }
  return base_preview(request);
}

PreviewResult preview_kind(const core::Project& project, const ProjectMutationRequest& request,
                           const mutation::ImportAsset& r) {
  if (auto ok = require_optional_directory(project, r.directory); !ok) return tl::unexpected(std::move(ok.error()));
  std::error_code ec;
  if (!std::filesystem::is_regular_file(r.path, ec)) return mutation_preview_fail("media.source_missing", "media.source_missing");
  if (!core::ProjectAssetManager::detect_asset_type(r.path.string())) {
    return mutation_preview_fail("media.probe_unsupported", "media.probe_unsupported");
  }
  return base_preview(request);
}

PreviewResult preview_kind(const core::Project& project, const ProjectMutationRequest& request,
                           const mutation::RenameAsset& r) {
  if (auto ok = checks([&] { return require_asset(project, r.asset_id); }, [&] { return require_name(r.name); });
      !ok) {
    return tl::unexpected(std::move(ok.error()));
  }
  const ProjectReferenceIndex index = ProjectReferenceIndex::build(project);
  ProjectMutationPreview preview = base_preview(request);
  preview.assets = 1;
  preview.layers = index.reference_count(asset_item(r.asset_id));
  return preview;
}

PreviewResult preview_kind(const core::Project& project, const ProjectMutationRequest& request,
                           const mutation::RemoveAsset& r) {
  if (auto ok = require_asset(project, r.asset_id); !ok) return tl::unexpected(std::move(ok.error()));
  const ProjectReferenceIndex index = ProjectReferenceIndex::build(project);
  ProjectMutationPreview preview = base_preview(request);
  preview.message_key = "project.confirm_remove_asset";
  preview.assets = 1;
  preview.layers = index.reference_count(asset_item(r.asset_id));
  preview.requires_confirmation = preview.layers > 0;
  return preview;
}

bool same_content(const core::MediaSourceFingerprint& a, const core::MediaSourceFingerprint& b) {
  return a.size_bytes == b.size_bytes && a.sampled_content_hash == b.sampled_content_hash;
}

PreviewResult preview_kind(const core::Project& project, const ProjectMutationRequest& request,
                           const mutation::RelinkAsset& r) {
  const std::optional<core::ProjectAsset> asset = project.assets->get_asset(r.asset_id);
  if (!asset) return mutation_preview_fail("project.asset_missing", "project.asset_missing");
  const std::optional<core::AssetType> type = core::ProjectAssetManager::detect_asset_type(r.path.string());
  if (!type) return mutation_preview_fail("media.probe_unsupported", "media.probe_unsupported");
  if (*type != asset->asset_type) return mutation_preview_fail("media.relink_kind_mismatch", "media.relink_kind_mismatch");
  auto candidate = probe_relink_candidate(r.path, r.audio_duration);
  if (!candidate) return tl::unexpected(std::move(candidate.error()));
  if (const auto other = project.assets->find_by_path(r.path.string()); other && *other != r.asset_id) {
    const auto other_asset = project.assets->get_asset(*other);
    if (!other_asset || !other_asset->source_fingerprint ||
        !same_content(*other_asset->source_fingerprint, candidate->fingerprint)) {
      return mutation_preview_fail("media.source_changed_on_disk", "media.source_changed_on_disk");
    }
  }
  auto decision = classify_relink(*asset, *candidate, r.policy);
  if (!decision) return tl::unexpected(std::move(decision.error()));
  const ProjectReferenceIndex index = ProjectReferenceIndex::build(project);
  ProjectMutationPreview preview = base_preview(request);
  preview.assets = 1;
  preview.layers = index.reference_count(asset_item(r.asset_id));
  preview.message_key = decision->message_key;
  preview.requires_confirmation = decision->requires_confirmation;
  preview.relink_impact = decision->impact;
  return preview;
}

struct Facts {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  std::optional<double> duration;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> audio_layout;
  const std::string* codec = nullptr;
};

Facts facts_of(const core::AssetMetadata& metadata) {
  Facts f;
  if (const auto* v = std::get_if<core::VideoMetadata>(&metadata)) {
    f.size = {{v->width, v->height}};
    f.duration = v->duration_secs;
    f.codec = &v->codec;
  } else if (const auto* i = std::get_if<core::ImageMetadata>(&metadata)) {
    f.size = {{i->width, i->height}};
  } else if (const auto* a = std::get_if<core::AudioMetadata>(&metadata)) {
    f.duration = a->duration_secs;
    f.audio_layout = {{a->sample_rate, a->channels}};
  } else if (const auto* c = std::get_if<core::CompositionMetadata>(&metadata)) {
    f.size = {{c->width, c->height}};
    f.duration = c->duration_secs;
  }
  return f;
}

// Whole milliseconds, the seconds clamped below at 0, halves away from zero.
std::optional<double> millis(std::optional<double> seconds) {
  if (!seconds) return std::nullopt;
  return std::round(std::fmax(*seconds, 0.0) * 1000.0);
}

}  // namespace

diagnostics::AppError project_error(std::string_view code, std::string_view message_key,
                                    const GeneralError& cause) {
  return AppError::from_error(code, message_key, cause);
}

tl::expected<ProbedMedia, AppError> probe_relink_candidate(const std::filesystem::path& path,
                                                         std::optional<double> audio_duration) {
  auto fingerprint = core::MediaSourceFingerprint::read(path.string());
  if (!fingerprint) {
    if (fingerprint.error().os_error == ENOENT) {
      return mutation_preview_fail("media.source_missing", "media.source_missing");
    }
    return mutation_preview_fail("media.source_unreadable", "media.source_unreadable");
  }
  auto probed = probe_media_file(path.string(), audio_duration);
  if (!probed) return mutation_preview_fail("media.probe_unsupported", "media.probe_unsupported");
  return ProbedMedia{probed->first, std::move(probed->second), *fingerprint};
}

tl::expected<RelinkDecision, AppError> classify_relink(const core::ProjectAsset& asset, const ProbedMedia& candidate,
                                                       RelinkPolicy policy) {
  const Facts a = facts_of(asset.metadata);
  const Facts c = facts_of(candidate.metadata);
  RelinkDecision d;
  MediaRelinkImpact& impact = d.impact;
  impact.source_identity = candidate.fingerprint.identity_hash();
  impact.previous_kind = asset.asset_type;
  impact.candidate_kind = candidate.type;
  impact.fingerprint_matches =
      asset.source_fingerprint.has_value() && same_content(*asset.source_fingerprint, candidate.fingerprint);
  impact.dimensions_changed = a.size != c.size;
  impact.duration_changed = millis(a.duration) != millis(c.duration);
  impact.audio_layout_changed = asset.asset_type == core::AssetType::Audio
                                    ? !(candidate.type == core::AssetType::Audio && a.audio_layout == c.audio_layout)
                                    : candidate.type == core::AssetType::Audio;
  const bool both_video = a.codec != nullptr && c.codec != nullptr;
  impact.codec_changed = both_video ? *a.codec != *c.codec : (a.codec != nullptr) != (c.codec != nullptr);

  const bool media_changed = impact.dimensions_changed || impact.duration_changed || impact.audio_layout_changed;
  const bool accept = policy == RelinkPolicy::AcceptChanged;
  const auto confirm = [&] {
    d.message_key = "project.confirm_relink_changed_media";
    d.requires_confirmation = true;
    return d;
  };
  const tl::expected<RelinkDecision, AppError> mismatch =
      mutation_preview_fail("media.relink_fingerprint_mismatch", "media.relink_fingerprint_mismatch");
  if (media_changed) return accept || impact.fingerprint_matches ? confirm() : mismatch;
  if (impact.fingerprint_matches) {
    if (impact.codec_changed) return confirm();
    d.message_key = "project.mutation_confirm";
    return d;
  }
  return accept ? confirm() : mismatch;
}

tl::expected<ProjectMutationPreview, AppError> ProjectUseCases::preview(const core::Project& project,
                                                                        const ProjectMutationRequest& request) {
  return std::visit([&](const auto& r) { return preview_kind(project, request, r); }, request.kind);
}

tl::expected<std::optional<ProjectMutationOutcome>, AppError> ProjectUseCases::confirmation(
    const core::Project& project, ProjectMutationRequest request) {
  auto preview = ProjectUseCases::preview(project, request);
  if (!preview) return tl::unexpected(std::move(preview.error()));
  if (!preview->requires_confirmation) return std::optional<ProjectMutationOutcome>{};
  auto revision = project_revision(project);
  if (!revision) {
    return tl::unexpected(project_error("project.preview_failed", "project.mutation_invalid", revision.error()));
  }
  const std::uint64_t fingerprint = request.fingerprint();
  ProjectMutationConfirmation confirmation{fingerprint, *revision, *preview};
  return std::optional<ProjectMutationOutcome>{
      outcome::ConfirmationRequired{std::move(request), *preview, std::move(confirmation)}};
}

}  // namespace quorble::api::session
