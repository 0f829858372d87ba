#include "core/systems/manager.h"

#include "core/composition/composition.h"
#include "core/systems/dependency_system.h"
#include "core/systems/property_system.h"

namespace quorble::core {
namespace {

SystemVersions versions_of(const Composition& c) {
  return SystemVersions{c.instance.value(), c.version_tracker.global_version(),
                        c.structure_version};
}

}  // namespace

void SystemManager::add_system(std::unique_ptr<System> system) {
  systems_.push_back(SystemEntry{std::nullopt, std::move(system)});
}

std::size_t SystemManager::update_all(Composition& composition, double time) {
  std::size_t ran = 0;
  for (SystemEntry& entry : systems_) {
    if (entry.system->update_mode() == UpdateMode::Always) {
      entry.system->update(composition, time);
      ++ran;
      continue;
    }
    if (entry.last_versions == versions_of(composition)) continue;
    entry.system->update(composition, time);
    ++ran;
    // Read after the run: changes the update makes itself cause no rerun.
    entry.last_versions = versions_of(composition);
  }
  return ran;
}

SystemManager new_standard_system_manager() {
  SystemManager manager;
  manager.add_system(std::make_unique<DependencySystem>());
  manager.add_system(std::make_unique<PropertySystem>());
  return manager;
}

}  // namespace quorble::core
