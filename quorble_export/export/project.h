#pragma once

// The document an export or a background render works on: an owned copy of
// the project's compositions sharing the project's asset registry, so the
// editor keeps editing its own while a job runs.

#include <tl/expected.hpp>

#include <cstdint>
#include <map>
#include <memory>

#include "core/composition/composition.h"
#include "export/job.h"

namespace quorble::core {
class ProjectAssetManager;
}

namespace quorble::export_ {

struct ExportProject {
  std::map<std::uint32_t, core::Composition> compositions;
  std::shared_ptr<core::ProjectAssetManager> assets;

  core::Composition* find(std::uint32_t id);
  const core::Composition* find(std::uint32_t id) const;
  // "composition {id} not found".
  tl::expected<core::Composition*, ExportError> require_composition(std::uint32_t id);
};

// The content revision of the project's document form (the value the
// interface records as a request's expected revision).
tl::expected<std::uint64_t, ExportError> project_content_revision(const ExportProject& project);

}  // namespace quorble::export_
