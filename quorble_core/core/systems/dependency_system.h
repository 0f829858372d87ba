#pragma once

// Keeps the composition's expression links current: which properties each
// expression reads, asked of the expression engine. Runs only when the
// composition changed; a structure change re-detects every expression, a
// property change only the expressions of dirty layers whose property
// version advanced.

#include <cstdint>
#include <string_view>

#include "core/systems/manager.h"
#include "core/types/entity.h"

namespace quorble::core {

class DependencySystem final : public System {
 public:
  std::string_view name() const override { return "DependencySystem"; }
  UpdateMode update_mode() const override { return UpdateMode::OnChange; }
  void update(Composition& composition, double time) override;

  void update_dependencies(Composition& composition);
  // Removes every link the property's expression had.
  static void remove_dependencies(Composition& composition, EntityId layer,
                                  std::string_view stack_name);

  // Layers examined by the last update.
  std::uint64_t examined_layers() const { return examined_; }

 private:
  std::uint64_t examined_ = 0;
};

}  // namespace quorble::core
