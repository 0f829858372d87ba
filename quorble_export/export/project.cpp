#include "export/project.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "api/project/composition_records.h"
#include "api/project/content_revision.h"
#include "api/project/document.h"

namespace quorble::export_ {

tl::expected<core::Composition*, ExportError> require_composition(core::Project& project, std::uint32_t id) {
  if (auto* c = project.composition_mut(id)) return c;
  return tl::unexpected(ExportError(fmt::format("composition {} not found", id)));
}

tl::expected<std::uint64_t, ExportError> project_content_revision(const core::Project& project) {
  std::vector<std::uint32_t> ids;
  for (const auto& [id, composition] : project.compositions) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  api::project::ProjectData data;
  for (const auto id : ids) {
    auto record = api::project::composition_data(project.compositions.at(id));
    if (!record) return tl::unexpected(ExportError(record.error()));
    data.compositions.push_back(std::move(*record));
  }
  return api::project::project_content_revision_from_value(api::project::project_document_value(data));
}

}  // namespace quorble::export_
