#pragma once

// The per-composition systems each frame update runs, in registration
// order: each at every run, or only when the composition has changed since
// that system last ran. The application registers the dependency system
// and then the property system; headless export builds its own manager the
// same way.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace quorble::core {

class Composition;

enum class UpdateMode : std::uint8_t {
  Always = 0,
  // Only when the composition's global change counter or structure counter
  // differs from the values read after the system's previous run.
  OnChange = 1,
};

class System {
 public:
  virtual ~System() = default;
  virtual std::string_view name() const = 0;
  virtual UpdateMode update_mode() const { return UpdateMode::Always; }
  virtual void update(Composition& composition, double time) = 0;
  virtual void initialize() {}
};

// What an OnChange system saw after its last run. The composition's
// instance takes part: another composition showing equal counters is a
// change.
struct SystemVersions {
  std::uint64_t composition = 0;
  std::uint64_t global_version = 0;
  std::uint64_t structure_version = 0;
  bool operator==(const SystemVersions&) const = default;
};

struct SystemEntry {
  std::optional<SystemVersions> last_versions;
  std::unique_ptr<System> system;
};

class SystemManager {
 public:
  void add_system(std::unique_ptr<System> system);
  // Returns how many systems ran (the rest were skipped as unchanged).
  std::size_t update_all(Composition& composition, double time);
  const std::vector<SystemEntry>& systems() const { return systems_; }

 private:
  std::vector<SystemEntry> systems_;
};

// A manager with the dependency system and then the property system, as
// every frame loop runs them.
SystemManager new_standard_system_manager();

}  // namespace quorble::core
