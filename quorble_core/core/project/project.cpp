#include "core/project/project.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "core/base/uuid.h"
#include "core/components/content/content.h"
#include "core/components/content/precomposition.h"
#include "core/property/eval_at.h"

namespace quorble::core {

namespace {

constexpr std::uint32_t kMaxCompositionId = std::numeric_limits<std::uint32_t>::max();

ProjectError not_found(std::uint32_t id) {
  return {fmt::format("composition {} not found", id)};
}
ProjectError directory_not_found(std::uint64_t id) {
  return {fmt::format("directory {} not found", id)};
}

}  // namespace

Project::Project() : assets(ProjectAssetManager::create()) {}

std::uint32_t Project::take_composition_id() {
  std::uint32_t id = next_composition_id;
  if (next_composition_id < kMaxCompositionId) ++next_composition_id;
  if (id != 0 && !compositions.contains(id)) return id;
  // The counter is stuck at the top of the range on a taken id: the
  // smallest free id is used rather than replacing a composition.
  id = 1;
  while (compositions.contains(id)) ++id;
  return id;
}

std::uint32_t Project::create_composition(const std::string& name,
                                          const CompositionConfig& settings) {
  const std::uint32_t id = take_composition_id();
  Composition composition;
  composition.id = id;
  composition.name = name;
  composition.config = settings;
  composition.asset_manager = assets;
  compositions.emplace(id, std::move(composition));
  if (!last_opened_composition_id) last_opened_composition_id = id;
  return id;
}

tl::expected<void, ProjectError> Project::insert_composition(Composition composition) {
  const std::uint32_t id = composition.id;
  if (id == 0) return tl::unexpected(ProjectError{"composition id 0 is reserved for detached test data"});
  if (compositions.contains(id))
    return tl::unexpected(ProjectError{fmt::format("duplicate composition id {}", id)});
  const std::uint32_t above = id == kMaxCompositionId ? id : id + 1;
  next_composition_id = std::max(next_composition_id, above);
  composition.asset_manager = assets;
  compositions.emplace(id, std::move(composition));
  if (!last_opened_composition_id) last_opened_composition_id = id;
  return {};
}

std::optional<Composition> Project::remove_composition(std::uint32_t id) {
  const auto it = compositions.find(id);
  if (it == compositions.end()) return std::nullopt;
  Composition out = std::move(it->second);
  compositions.erase(it);
  item_directory_assignments.erase(ProjectItemRef::composition(id));
  if (last_opened_composition_id == id) {
    last_opened_composition_id.reset();
    for (const auto& [other, unused] : compositions) {
      if (!last_opened_composition_id || other < *last_opened_composition_id)
        last_opened_composition_id = other;
    }
  }
  return out;
}

tl::expected<std::uint32_t, ProjectError> Project::duplicate_composition(std::uint32_t id) {
  const auto source = compositions.find(id);
  if (source == compositions.end()) return tl::unexpected(not_found(id));
  Composition copy = source->second;

  // New identities first: a failure here must leave the project and its
  // counter untouched.
  const std::vector<EntityId> layers = copy.all_entities();
  std::vector<std::string> uuids;
  uuids.reserve(layers.size());
  for (std::size_t i = 0; i < layers.size(); ++i) {
    auto uuid = generate_uuid_v4();
    if (!uuid) return tl::unexpected(ProjectError{uuid.error().message});
    uuids.push_back(uuid->to_string());
  }

  const std::uint32_t new_id = take_composition_id();
  copy.id = new_id;
  const std::string base = fmt::format("{} copy", source->second.name);
  const auto taken = [&](const std::string& name) {
    return std::ranges::any_of(compositions,
                               [&](const auto& entry) { return entry.second.name == name; });
  };
  std::string name = base;
  for (std::uint64_t n = 2; taken(name); ++n) name = fmt::format("{} {}", base, n);
  copy.name = std::move(name);
  for (std::size_t i = 0; i < layers.size(); ++i) copy.set_persistent_id(layers[i], uuids[i]);

  const std::optional<std::uint64_t> folder = directory_of_item(ProjectItemRef::composition(id));
  compositions.emplace(new_id, std::move(copy));
  if (folder) item_directory_assignments[ProjectItemRef::composition(new_id)] = *folder;
  return new_id;
}

Project Project::from_composition(Composition composition) {
  if (composition.id == 0) composition.id = 1;
  Project project;
  if (composition.asset_manager) project.assets = composition.asset_manager;
  // A fresh project cannot hold the id already.
  (void)project.insert_composition(std::move(composition));
  return project;
}

Composition* Project::composition_mut(std::uint32_t id) {
  const auto it = compositions.find(id);
  return it == compositions.end() ? nullptr : &it->second;
}

const Composition* Project::composition(std::uint32_t id) const {
  const auto it = compositions.find(id);
  return it == compositions.end() ? nullptr : &it->second;
}

tl::expected<std::reference_wrapper<Composition>, ProjectError> Project::require_composition_mut(
    std::uint32_t id) {
  Composition* c = composition_mut(id);
  if (c == nullptr) return tl::unexpected(not_found(id));
  return std::ref(*c);
}

tl::expected<void, ProjectError> Project::set_item_directory(
    const ProjectItemRef& item, std::optional<std::uint64_t> directory_id) {
  const bool exists = item.kind == ProjectItemKind::Composition
                          ? item.id <= kMaxCompositionId &&
                                compositions.contains(static_cast<std::uint32_t>(item.id))
                          : assets->get_asset(item.id).has_value();
  if (!exists) return tl::unexpected(ProjectError{"project item does not exist"});
  if (!directory_id) {
    item_directory_assignments.erase(item);
    return {};
  }
  if (!directories.contains(*directory_id))
    return tl::unexpected(directory_not_found(*directory_id));
  item_directory_assignments[item] = *directory_id;
  return {};
}

std::optional<std::uint64_t> Project::directory_of_item(const ProjectItemRef& item) const {
  const auto it = item_directory_assignments.find(item);
  if (it == item_directory_assignments.end()) return std::nullopt;
  return it->second;
}

tl::expected<void, ProjectError> Project::move_directory(std::uint64_t id,
                                                         std::optional<std::uint64_t> new_parent) {
  const auto it = directories.find(id);
  if (it == directories.end()) return tl::unexpected(directory_not_found(id));
  if (!new_parent) {
    it->second.parent_id.reset();
    return {};
  }
  if (!directories.contains(*new_parent))
    return tl::unexpected(ProjectError{fmt::format("directory parent {} not found", *new_parent)});
  std::unordered_set<std::uint64_t> visited;
  std::optional<std::uint64_t> current = new_parent;
  while (current) {
    const auto step = directories.find(*current);
    if (step == directories.end()) break;
    if (*current == id || !visited.insert(*current).second)
      return tl::unexpected(ProjectError{"directory move would create a cycle"});
    current = step->second.parent_id;
  }
  it->second.parent_id = new_parent;
  return {};
}

tl::expected<void, ProjectError> Project::remove_directory(std::uint64_t id) {
  if (!directories.contains(id)) return tl::unexpected(directory_not_found(id));
  const bool has_child = std::ranges::any_of(
      directories, [&](const auto& entry) { return entry.second.parent_id == id; });
  const bool has_item = std::ranges::any_of(
      item_directory_assignments, [&](const auto& entry) { return entry.second == id; });
  if (has_child || has_item)
    return tl::unexpected(ProjectError{fmt::format("directory {} is not empty", id)});
  directories.erase(id);
  return {};
}

void Project::remap_asset_id(std::uint64_t old_id, std::uint64_t new_id) {
  for (auto& [id, composition] : compositions) composition.remap_asset_id(old_id, new_id);
  const auto it = item_directory_assignments.find(ProjectItemRef::asset(old_id));
  if (it == item_directory_assignments.end()) return;
  const std::uint64_t folder = it->second;
  item_directory_assignments.erase(it);
  item_directory_assignments[ProjectItemRef::asset(new_id)] = folder;
}

Project Project::detached_clone() const {
  Project copy = clone();
  copy.assets = assets->detached_clone();
  for (auto& [id, composition] : copy.compositions) composition.asset_manager = copy.assets;
  return copy;
}

void Project::set_duration_loader(DurationLoader loader) {
  const auto shared = std::make_shared<const DurationLoader>(std::move(loader));
  for (auto& [id, composition] : compositions) composition.duration_loader = shared;
}

namespace {

void hash_visit(const CompositionFinder& find, std::uint32_t id, double t, Hasher& hasher,
                std::vector<std::uint32_t>& path, std::size_t depth,
                std::vector<std::vector<EntityId>>& scratch) {
  if (std::ranges::find(path, id) != path.end()) {
    hasher.write_u32(id);
    return;
  }
  path.push_back(id);
  const Composition* found = find(id);
  if (found == nullptr) {
    // The id stays on the path: a later visit of the same missing id feeds
    // the same four bytes.
    hasher.write_u32(id);
    return;
  }
  const Composition& c = *found;
  hasher.write_u64(c.compute_frame_version_hash(t));
  const double ts = snap_to_frame(t, static_cast<double>(c.config.frame_rate));

  if (scratch.size() <= depth) scratch.resize(depth + 1);
  std::vector<EntityId> active = std::move(scratch[depth]);
  c.fill_active_layer_ids_at(active, t);
  for (const EntityId layer : active) {
    const std::optional<Content> content = c.get_content_at(layer, t);
    if (!content) continue;
    const auto* precomp = content->get_if<PrecompositionContent>();
    if (precomp == nullptr) continue;
    const std::uint32_t child = precomp->composition_id.base();
    const Composition* child_composition = find(child);
    const double d = child_composition == nullptr ? 0.0 : child_composition->config.duration;
    const LayerMetadata* meta = c.get_layer(layer);
    const double s = meta != nullptr ? meta->start_time : 0.0;
    const double local = PrecompositionContent::nested_time(ts, s, precomp->time_offset.base(),
                                                            precomp->time_stretch.base(),
                                                            precomp->loop_enabled.base(), d);
    hash_visit(find, child, local, hasher, path, depth + 1, scratch);
  }
  scratch[depth] = std::move(active);
  std::erase(path, id);
}

}  // namespace

std::uint64_t compute_frame_version_hash(const CompositionFinder& find, std::uint32_t id, double t) {
  // Every frame is hashed, often from the render thread: the nesting path
  // and the active-layer lists, one per depth, are kept per thread so that
  // hashing allocates nothing once warm. A hash asked for from inside
  // another (through `find`) gets lists of its own.
  struct Scratch {
    std::vector<std::uint32_t> path;
    std::vector<std::vector<EntityId>> active;
    bool busy = false;
  };
  thread_local Scratch kept;
  Scratch fresh;
  Scratch& scratch = kept.busy ? fresh : kept;
  scratch.busy = true;
  scratch.path.clear();
  Hasher hasher;
  hash_visit(find, id, t, hasher, scratch.path, 0, scratch.active);
  scratch.busy = false;
  return hasher.finish();
}

std::uint64_t Project::compute_frame_version_hash(std::uint32_t id, double t) const {
  return core::compute_frame_version_hash([this](std::uint32_t c) { return composition(c); }, id, t);
}

}  // namespace quorble::core
