#include "core/systems/dependency_system.h"

#include <algorithm>
#include <unordered_set>

#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/systems/property/expression_engine.h"

namespace quorble::core {
namespace {

std::pair<std::uint64_t, std::uint64_t> entity_versions_of(const Composition& c, EntityId e) {
  return {c.version_tracker.property_change_count(e),
          c.version_tracker.get_local_version(e, LocalVersionKind::All)};
}

struct WorkItem {
  EntityId layer;
  std::string name;
  std::string text;
  std::uint64_t version;
};

}  // namespace

void DependencySystem::update(Composition& composition, double /*time*/) {
  update_dependencies(composition);
}

void DependencySystem::remove_dependencies(Composition& composition, EntityId layer,
                                           std::string_view stack_name) {
  DependencyManager& dm = composition.dependency_manager;
  if (const auto it = dm.references.find(layer); it != dm.references.end()) {
    std::erase_if(it->second,
                  [&](const PropertyReference& r) { return r.reading_property == stack_name; });
    if (it->second.empty()) dm.references.erase(it);
  }
  const LayerPropertyName own{layer, std::string(stack_name)};
  const auto deps = dm.property_dependencies.find(own);
  if (deps == dm.property_dependencies.end()) return;
  const std::vector<LayerPropertyName> read = std::move(deps->second);
  dm.property_dependencies.erase(deps);
  for (const LayerPropertyName& target : read) {
    if (const auto readers = dm.property_dependents.find(target);
        readers != dm.property_dependents.end()) {
      std::erase(readers->second, own);
    }
  }
}

void DependencySystem::update_dependencies(Composition& comp) {
  DependencyManager& dm = comp.dependency_manager;
  const std::uint64_t v = comp.version_tracker.global_version();
  const std::uint64_t s = comp.structure_version;
  if (dm.synced_versions == std::pair{v, s}) {
    examined_ = 0;
    return;
  }
  const bool full = !dm.synced_versions || dm.synced_versions->second != s;
  std::unordered_set<EntityId> changed = std::move(dm.dirty_entities);
  dm.dirty_entities.clear();
  if (changed.empty() && !full) {
    dm.synced_versions = {v, s};
    examined_ = 0;
    return;
  }
  const std::vector<EntityId> all = comp.all_entities();
  const std::unordered_set<EntityId> alive(all.begin(), all.end());
  if (full) {
    for (EntityId e : all) {
      const auto it = dm.entity_versions.find(e);
      if (it == dm.entity_versions.end() || it->second != entity_versions_of(comp, e)) {
        changed.insert(e);
      }
    }
    for (const auto& [key, version] : dm.expression_versions) {
      if (alive.contains(key.layer)) changed.insert(key.layer);
    }
    for (EntityId e : dm.layer_reference_entities) {
      if (alive.contains(e)) changed.insert(e);
    }
  }
  examined_ = changed.size();

  const ExpressionEngine* engine = installed_expression_engine();
  std::vector<WorkItem> work;
  std::unordered_set<LayerPropertyName, LayerPropertyNameHash> seen;
  for (EntityId e : changed) {
    dm.layer_reference_entities.erase(e);
    for (const auto& [name, text] : comp.collect_all_expressions(e)) {
      if (engine != nullptr && engine->uses_layer_index(text)) dm.layer_reference_entities.insert(e);
      seen.insert(LayerPropertyName{e, name});
      const std::string stack = comp.stack_property_name(e, name);
      const std::uint64_t cur =
          comp.version_tracker.property_version(e, PropertyId::from_str(stack));
      const auto stored_it = dm.expression_versions.find(LayerPropertyName{e, name});
      const std::uint64_t stored = stored_it == dm.expression_versions.end() ? 0 : stored_it->second;
      if (full || stored < cur) work.push_back(WorkItem{e, name, text, cur});
    }
    dm.entity_versions[e] = entity_versions_of(comp, e);
  }
  std::erase_if(dm.entity_versions, [&](const auto& entry) { return !alive.contains(entry.first); });

  std::vector<LayerPropertyName> stale;
  for (const auto& [key, version] : dm.expression_versions) {
    if (!alive.contains(key.layer) || (changed.contains(key.layer) && !seen.contains(key))) {
      stale.push_back(key);
    }
  }
  for (const LayerPropertyName& key : stale) {
    remove_dependencies(comp, key.layer, comp.stack_property_name(key.layer, key.name));
    dm.expression_versions.erase(key);
  }

  std::unordered_set<EntityId> touched;
  if (!work.empty()) {
    const CompositionContext ctx(comp, comp.current_time);
    for (const WorkItem& item : work) {
      touched.insert(item.layer);
      const std::string own = comp.stack_property_name(item.layer, item.name);
      remove_dependencies(comp, item.layer, own);
      std::vector<ExpressionDependency> found;
      if (engine != nullptr) found = engine->detect_dependencies(item.text, item.layer, item.name, ctx);
      for (const ExpressionDependency& d : found) {
        std::string target = comp.stack_property_name(d.layer, d.property);
        const PropertyId target_id = PropertyId::from_str(target);
        dm.property_dependencies[LayerPropertyName{item.layer, own}].push_back(
            LayerPropertyName{d.layer, target});
        dm.references[item.layer].push_back(PropertyReference{own, d.layer, target, target_id});
        dm.property_dependents[LayerPropertyName{d.layer, std::move(target)}].push_back(
            LayerPropertyName{item.layer, own});
      }
      dm.expression_versions[LayerPropertyName{item.layer, item.name}] = item.version;
    }
  }
  for (EntityId e : touched) {
    const auto it = dm.references.find(e);
    if (it == dm.references.end() || it->second.size() < 2) continue;
    auto& list = it->second;
    const auto order = [](const PropertyReference& a, const PropertyReference& b) {
      if (a.reading_property != b.reading_property) return a.reading_property < b.reading_property;
      if (a.read_layer.index() != b.read_layer.index()) return a.read_layer.index() < b.read_layer.index();
      if (a.read_layer.version() != b.read_layer.version()) {
        return a.read_layer.version() < b.read_layer.version();
      }
      return a.read_property < b.read_property;
    };
    std::sort(list.begin(), list.end(), order);
    list.erase(std::unique(list.begin(), list.end(),
                           [](const PropertyReference& a, const PropertyReference& b) {
                             return a.reading_property == b.reading_property &&
                                    a.read_layer == b.read_layer &&
                                    a.read_property == b.read_property;
                           }),
               list.end());
  }
  dm.synced_versions = {v, s};
}

}  // namespace quorble::core
