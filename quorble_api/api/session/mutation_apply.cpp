#include "api/session/mutation_apply.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/session/media_probe.h"
#include "api/session/state_transition.h"
#include "core/base/text.h"
#include "core/components/content/content.h"
#include "core/components/content/precomposition.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"

namespace quorble::api::session {

namespace {

using diagnostics::GeneralError;

tl::unexpected<GeneralError> mutation_apply_fail(std::string message) { return tl::unexpected(GeneralError(std::move(message))); }

// A model error passed on unchanged: its own message.
template <class E>
tl::unexpected<GeneralError> model_error(const E& error) {
  if constexpr (requires { error.message; }) {
    return mutation_apply_fail(error.message);
  } else if constexpr (requires { error.text(); }) {
    return tl::unexpected(error);
  } else {
    return mutation_apply_fail(std::string(error));
  }
}

template <class R>
ApplyResult pass_on(const R& result) {
  if (result) return {};
  return model_error(result.error());
}

std::string trimmed(const std::string& name) { return std::string(core::trim_white_space(name)); }

std::string composition_not_found(std::uint32_t id) { return "composition " + std::to_string(id) + " not found"; }

// Removes every listed layer whose composition still exists.
void remove_layers(core::Project& project, const std::vector<LayerReference>* refs) {
  if (refs == nullptr) return;
  for (const LayerReference& ref : *refs) {
    if (const auto it = project.compositions.find(ref.composition_id); it != project.compositions.end()) {
      it->second.remove_entity(ref.entity);
    }
  }
}

ApplyResult apply_kind(const mutation::CreateComposition& r, core::Project& copy, const ProjectReferenceIndex&,
                       ProjectMutationSummary& summary) {
  const std::uint32_t id = copy.create_composition(trimmed(r.name), r.settings);
  if (auto placed = pass_on(copy.set_item_directory(composition_item(id), r.directory)); !placed) return placed;
  summary.created_composition = id;
  summary.selected_item = composition_item(id);
  summary.active_composition = id;
  return {};
}

ApplyResult apply_kind(const mutation::RenameComposition& r, core::Project& copy, const ProjectReferenceIndex&,
                       ProjectMutationSummary& summary) {
  const auto it = copy.compositions.find(r.composition_id);
  if (it == copy.compositions.end()) return mutation_apply_fail(composition_not_found(r.composition_id));
  std::string name = trimmed(r.name);
  if (name == it->second.name) {
    summary.content_changed = false;
    return {};
  }
  it->second.name = std::move(name);
  return {};
}

ApplyResult apply_kind(const mutation::DuplicateComposition& r, core::Project& copy, const ProjectReferenceIndex&,
                       ProjectMutationSummary& summary) {
  auto id = copy.duplicate_composition(r.composition_id);
  if (!id) return model_error(id.error());
  summary.created_composition = *id;
  summary.selected_item = composition_item(*id);
  summary.active_composition = *id;
  return {};
}

ApplyResult apply_kind(const mutation::DeleteComposition& r, core::Project& copy,
                       const ProjectReferenceIndex& live_index, ProjectMutationSummary& summary) {
  remove_layers(copy, live_index.references_of(composition_item(r.composition_id)));
  if (!copy.remove_composition(r.composition_id)) return mutation_apply_fail(composition_not_found(r.composition_id));
  summary.active_composition = smallest_composition_id(copy);
  return {};
}

// What a selected layer takes into the new composition.
struct LayerRecord {
  core::EntityId old_id;
  std::optional<core::EntityId> parent;
  std::string name;
  core::LayerMetadata properties;
  std::optional<core::ComponentStack> stack;
};

ApplyResult apply_kind(const mutation::PrecomposeLayers& r, core::Project& copy, const ProjectReferenceIndex&,
                       ProjectMutationSummary& summary) {
  std::set<std::uint32_t> before;
  for (const auto& [id, composition] : copy.compositions) before.insert(id);

  const std::set<core::EntityId> wanted(r.layers.begin(), r.layers.end());
  if (wanted.empty()) return mutation_apply_fail("no layers selected");
  const auto source_it = copy.compositions.find(r.composition_id);
  if (source_it == copy.compositions.end()) return mutation_apply_fail(composition_not_found(r.composition_id));
  core::Composition& source = source_it->second;

  std::vector<core::EntityId> selection;
  for (const core::EntityId layer : source.scene_graph.layer_order) {
    if (wanted.contains(layer) && std::find(selection.begin(), selection.end(), layer) == selection.end()) {
      selection.push_back(layer);
    }
  }
  if (selection.empty()) {
    return mutation_apply_fail("selected layers are not in composition " + std::to_string(r.composition_id));
  }
  std::optional<std::size_t> insertion;
  for (const core::EntityId layer : selection) {
    if (const auto index = source.get_layer_index(layer)) insertion = std::min(insertion.value_or(*index), *index);
  }

  const std::set<core::EntityId> selected(selection.begin(), selection.end());
  std::vector<LayerRecord> records;
  records.reserve(selection.size());
  for (const core::EntityId layer : selection) {
    LayerRecord record{layer, source.get_parent(layer), "Layer", core::new_layer_metadata(), std::nullopt};
    if (const core::Entity* entity = source.entity_manager.store.entities.get(layer)) record.name = entity->name;
    if (const core::LayerMetadata* properties = source.get_layer(layer)) record.properties = *properties;
    if (const core::ComponentStack* stack = source.entity_manager.store.stack(layer)) record.stack = *stack;
    records.push_back(std::move(record));
  }
  std::vector<core::EntityId> outside_children;
  for (const core::EntityId layer : source.scene_graph.layer_order) {
    if (selected.contains(layer)) continue;
    if (const auto parent = source.get_parent(layer); parent && selected.contains(*parent)) {
      outside_children.push_back(layer);
    }
  }

  const std::string name = trimmed(r.name);
  const core::CompositionConfig settings = source.config;
  const std::uint32_t source_width = settings.width;
  const std::uint32_t source_height = settings.height;
  const std::optional<std::uint64_t> folder = copy.directory_of_item(composition_item(r.composition_id));
  const std::uint32_t created = copy.create_composition(name, settings);
  if (folder) {
    if (auto placed = pass_on(copy.set_item_directory(composition_item(created), folder)); !placed) return placed;
  }

  // create_composition may have rehashed the map: look the source up again.
  core::Composition& src = copy.compositions.at(r.composition_id);
  for (const core::EntityId layer : selection) src.remove_entity(layer);

  const core::EntityId precomp_layer = src.create_entity(name);
  if (precomp_layer.is_null()) return mutation_apply_fail("could not create the precomposition layer");
  src.set_transform(precomp_layer, core::Transform{});
  core::PrecompositionContent content;
  content.composition_id.set_base(created);
  content.width.set_base(static_cast<float>(source_width));
  content.height.set_base(static_cast<float>(source_height));
  content.time_offset.set_base(0.0f);
  content.time_stretch.set_base(100.0f);
  content.volume.set_base(1.0f);
  src.set_content(precomp_layer, core::Content(std::move(content)));
  if (insertion) {
    const std::size_t to = std::min(*insertion, src.scene_graph.layer_order.size() - 1);
    if (auto moved = pass_on(src.reorder_layer(0, to)); !moved) return moved;
  }
  for (const core::EntityId child : outside_children) {
    if (auto linked = pass_on(src.set_parent(child, precomp_layer)); !linked) return linked;
  }

  core::Composition& nested = copy.compositions.at(created);
  std::map<core::EntityId, core::EntityId> renewed;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    const core::EntityId layer = nested.create_entity(it->name);
    if (layer.is_null()) return mutation_apply_fail("could not recreate a precomposed layer");
    core::LayerMetadata properties = it->properties;
    // The layer keeps the name it was created under, so no rename of
    // references runs.
    properties.name = nested.get_layer(layer) != nullptr ? nested.get_layer(layer)->name : it->name;
    if (auto set = pass_on(nested.set_layer(layer, std::move(properties))); !set) return set;
    if (it->stack) nested.set_component_stack(layer, std::move(*it->stack));
    renewed.emplace(it->old_id, layer);
  }
  for (const LayerRecord& record : records) {
    if (!record.parent) continue;
    const auto parent = renewed.find(*record.parent);
    if (parent == renewed.end()) continue;
    if (auto linked = pass_on(nested.set_parent(renewed.at(record.old_id), parent->second)); !linked) return linked;
  }

  std::optional<std::uint32_t> new_id;
  for (const auto& [id, composition] : copy.compositions) {
    if (!before.contains(id) && (!new_id || id < *new_id)) new_id = id;
  }
  if (!new_id) return mutation_apply_fail("precompose did not create composition");
  summary.created_composition = *new_id;
  summary.selected_item = composition_item(*new_id);
  summary.selected_layer = precomp_layer;
  summary.active_composition = r.composition_id;
  return {};
}

ApplyResult apply_kind(const mutation::CreateDirectory& r, core::Project& copy, const ProjectReferenceIndex&,
                       ProjectMutationSummary& summary) {
  std::string name = trimmed(r.name);
  if (name.empty()) return mutation_apply_fail("directory name must not be empty");
  if (r.parent && !copy.directories.contains(*r.parent)) {
    return mutation_apply_fail("directory parent " + std::to_string(*r.parent) + " not found");
  }
  const std::uint64_t id = copy.next_directory_id;
  if (copy.next_directory_id != std::numeric_limits<std::uint64_t>::max()) ++copy.next_directory_id;
  copy.directories.insert_or_assign(id, core::ProjectDirectory{id, std::move(name), r.parent});
  summary.created_directory = id;
  return {};
}

ApplyResult apply_kind(const mutation::RenameDirectory& r, core::Project& copy, const ProjectReferenceIndex&,
                       ProjectMutationSummary& summary) {
  const auto it = copy.directories.find(r.directory_id);
  if (it == copy.directories.end()) return mutation_apply_fail("directory " + std::to_string(r.directory_id) + " not found");
  std::string name = trimmed(r.name);
  if (name == it->second.name) {
    summary.content_changed = false;
    return {};
  }
  it->second.name = std::move(name);
  return {};
}

std::optional<std::uint64_t> parent_of(const core::Project& project, std::uint64_t directory) {
  const auto it = project.directories.find(directory);
  return it == project.directories.end() ? std::nullopt : it->second.parent_id;
}

ApplyResult apply_kind(const mutation::MoveDirectory& r, core::Project& copy, const ProjectReferenceIndex&,
                       ProjectMutationSummary& summary) {
  if (copy.directories.contains(r.directory_id) && parent_of(copy, r.directory_id) == r.parent) {
    summary.content_changed = false;
    return {};
  }
  return pass_on(copy.move_directory(r.directory_id, r.parent));
}

// Moves the folder's direct children and items to its parent, then removes
// it.
ApplyResult delete_directory(core::Project& project, const ProjectReferenceIndex& index, std::uint64_t directory) {
  const std::optional<std::uint64_t> parent = parent_of(project, directory);
  if (const auto it = index.child_directories.find(directory); it != index.child_directories.end()) {
    for (const std::uint64_t child : it->second) {
      if (auto moved = pass_on(project.move_directory(child, parent)); !moved) return moved;
    }
  }
  if (const auto it = index.directory_items.find(directory); it != index.directory_items.end()) {
    for (const core::ProjectItemRef& item : it->second) {
      if (auto moved = pass_on(project.set_item_directory(item, parent)); !moved) return moved;
    }
  }
  return pass_on(project.remove_directory(directory));
}

ApplyResult apply_kind(const mutation::DeleteDirectory& r, core::Project& copy,
                       const ProjectReferenceIndex& live_index, ProjectMutationSummary&) {
  return delete_directory(copy, live_index, r.directory_id);
}

// The number of distinct ancestors reached from the folder.
std::size_t directory_depth(const core::Project& project, std::uint64_t directory) {
  std::set<std::uint64_t> seen{directory};
  std::size_t depth = 0;
  for (auto parent = parent_of(project, directory); parent && seen.insert(*parent).second;
       parent = parent_of(project, *parent)) {
    ++depth;
  }
  return depth;
}

ApplyResult apply_kind(const mutation::DeleteEntries& r, core::Project& copy, const ProjectReferenceIndex&,
                       ProjectMutationSummary& summary) {
  bool composition_listed = false;
  for (const core::ProjectItemRef& item : r.items) {
    const ProjectReferenceIndex index = ProjectReferenceIndex::build(copy);
    if (const auto composition = item_composition_id(item)) {
      composition_listed = true;
      remove_layers(copy, index.references_of(item));
      if (!copy.remove_composition(*composition)) return mutation_apply_fail(composition_not_found(*composition));
    } else if (auto removed = remove_asset_and_consumers(copy, index, item_asset_id(item).value_or(0)); !removed) {
      return removed;
    }
  }
  std::vector<std::pair<std::size_t, std::uint64_t>> folders;
  for (const std::uint64_t id : r.directories) folders.emplace_back(directory_depth(copy, id), id);
  std::stable_sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [depth, id] : folders) {
    if (auto deleted = delete_directory(copy, ProjectReferenceIndex::build(copy), id); !deleted) return deleted;
  }
  if (composition_listed) summary.active_composition = smallest_composition_id(copy);
  return {};
}

ApplyResult apply_kind(const mutation::MoveProjectEntries& r, core::Project& copy, const ProjectReferenceIndex&,
                       ProjectMutationSummary& summary) {
  summary.content_changed = false;
  for (const std::uint64_t id : r.directories) {
    if (!copy.directories.contains(id)) {
      if (!r.target) continue;
    } else if (parent_of(copy, id) == r.target) {
      continue;
    }
    if (auto moved = pass_on(copy.move_directory(id, r.target)); !moved) return moved;
    summary.content_changed = true;
  }
  for (const core::ProjectItemRef& item : r.items) {
    if (copy.directory_of_item(item) == r.target) continue;
    if (auto moved = pass_on(copy.set_item_directory(item, r.target)); !moved) return moved;
    summary.content_changed = true;
  }
  return {};
}

ApplyResult apply_kind(const mutation::ImportAsset& r, core::Project& copy, const ProjectReferenceIndex&,
                       ProjectMutationSummary& summary) {
  const std::string path = r.path.string();
  if (const auto existing = copy.assets->find_by_path(path)) {
    const core::ProjectItemRef item = asset_item(*existing);
    summary.content_changed = copy.directory_of_item(item) != r.directory;
    if (auto placed = pass_on(copy.set_item_directory(item, r.directory)); !placed) return placed;
    summary.selected_item = item;
    return {};
  }
  const std::optional<core::AssetType> type = core::ProjectAssetManager::detect_asset_type(path);
  std::uint64_t id = 0;
  if (type == core::AssetType::Video) {
    if (auto probed = probe_video_file(path)) {
      id = copy.assets->import_video_with_probe_status(path, *probed, std::nullopt);
    } else {
      // The asset still exists and shows as unsupported.
      core::VideoMetadata fallback;
      fallback.codec = "unknown";
      fallback.frame_rate = 30.0;
      id = copy.assets->import_video_with_probe_status(path, fallback, std::string("media.probe_unsupported"));
    }
  } else if (type == core::AssetType::Image) {
    auto imported = copy.assets->import_image(path);
    if (!imported) return model_error(imported.error());
    id = *imported;
  } else if (type == core::AssetType::Audio) {
    core::AudioMetadata audio;
    audio.duration_secs = r.audio_duration.value_or(0.0);
    audio.sample_rate = 44100;
    audio.channels = 2;
    id = copy.assets->import_audio(path, audio);
  } else {
    return mutation_apply_fail("unsupported asset type");
  }
  if (auto placed = pass_on(copy.set_item_directory(asset_item(id), r.directory)); !placed) return placed;
  summary.selected_item = asset_item(id);
  return {};
}

ApplyResult apply_kind(const mutation::RenameAsset& r, core::Project& copy, const ProjectReferenceIndex&,
                       ProjectMutationSummary& summary) {
  const auto asset = copy.assets->get_asset(r.asset_id);
  if (!asset) return mutation_apply_fail("asset " + std::to_string(r.asset_id) + " not found");
  std::string name = trimmed(r.name);
  if (name == asset->name) {
    summary.content_changed = false;
    return {};
  }
  copy.assets->rename_asset(r.asset_id, std::move(name));
  return {};
}

ApplyResult apply_kind(const mutation::RemoveAsset& r, core::Project& copy, const ProjectReferenceIndex& live_index,
                       ProjectMutationSummary&) {
  return remove_asset_and_consumers(copy, live_index, r.asset_id);
}

ApplyResult apply_kind(const mutation::RelinkAsset& r, core::Project& copy, const ProjectReferenceIndex&,
                       ProjectMutationSummary& summary) {
  auto candidate = probe_relink_candidate(r.path, r.audio_duration);
  if (!candidate) return mutation_apply_fail(candidate.error().code.value);
  const std::string path = r.path.string();
  const std::optional<std::uint64_t> holder = copy.assets->find_by_path(path);
  const auto replace = [&]() -> ApplyResult {
    return pass_on(copy.assets->replace_asset_probed(r.asset_id, path, candidate->type, candidate->metadata,
                                                     candidate->fingerprint));
  };
  if (holder && *holder != r.asset_id) {
    copy.remap_asset_id(r.asset_id, *holder);
    copy.assets->remove_asset(r.asset_id);
    summary.selected_item = asset_item(*holder);
    return {};
  }
  if (holder) {
    const auto asset = copy.assets->get_asset(r.asset_id);
    if (!asset) return mutation_apply_fail("asset " + std::to_string(r.asset_id) + " not found");
    const bool same_file = asset->source_fingerprint &&
                           asset->source_fingerprint->size_bytes == candidate->fingerprint.size_bytes &&
                           asset->source_fingerprint->sampled_content_hash ==
                               candidate->fingerprint.sampled_content_hash &&
                           asset->metadata == candidate->metadata;
    if (same_file) {
      summary.content_changed = false;
    } else if (auto replaced = replace(); !replaced) {
      return replaced;
    }
    summary.selected_item = asset_item(r.asset_id);
    return {};
  }
  if (auto replaced = replace(); !replaced) return replaced;
  summary.selected_item = asset_item(r.asset_id);
  return {};
}

}  // namespace

ApplyResult remove_asset_and_consumers(core::Project& project, const ProjectReferenceIndex& index,
                                       std::uint64_t asset_id) {
  remove_layers(project, index.references_of(asset_item(asset_id)));
  if (!project.assets->remove_asset(asset_id)) return mutation_apply_fail("asset " + std::to_string(asset_id) + " not found");
  project.item_directory_assignments.erase(asset_item(asset_id));
  return {};
}

ApplyResult apply_request(const ProjectMutationRequest& request, core::Project& copy,
                          const ProjectReferenceIndex& live_index, ProjectMutationSummary& summary) {
  return std::visit([&](const auto& r) { return apply_kind(r, copy, live_index, summary); }, request.kind);
}

}  // namespace quorble::api::session
