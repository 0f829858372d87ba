#include "export/project.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "api/project/content_revision.h"
#include "api/project/document.h"
#include "api/project/project_conversion.h"

namespace quorble::export_ {

tl::expected<core::Composition*, ExportError> require_composition(core::Project& project, std::uint32_t id) {
  if (auto* c = project.composition_mut(id)) return c;
  return tl::unexpected(ExportError(fmt::format("composition {} not found", id)));
}

tl::expected<std::uint64_t, ExportError> project_content_revision(const core::Project& project) {
  auto data = api::project::project_data(project);
  if (!data) return tl::unexpected(std::move(data.error()));
  return api::project::project_content_revision_from_value(api::project::project_document_value(*data));
}

}  // namespace quorble::export_
