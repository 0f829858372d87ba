#include "export/project.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "api/project/composition_records.h"
#include "api/project/content_revision.h"
#include "api/project/document.h"

namespace quorble::export_ {

core::Composition* ExportProject::find(std::uint32_t id) {
  const auto it = compositions.find(id);
  return it == compositions.end() ? nullptr : &it->second;
}

const core::Composition* ExportProject::find(std::uint32_t id) const {
  const auto it = compositions.find(id);
  return it == compositions.end() ? nullptr : &it->second;
}

tl::expected<core::Composition*, ExportError> ExportProject::require_composition(std::uint32_t id) {
  if (auto* c = find(id)) return c;
  return tl::unexpected(ExportError(fmt::format("composition {} not found", id)));
}

tl::expected<std::uint64_t, ExportError> project_content_revision(const ExportProject& project) {
  api::project::ProjectData data;
  for (const auto& [id, composition] : project.compositions) {
    auto record = api::project::composition_data(composition);
    if (!record) return tl::unexpected(ExportError(record.error()));
    data.compositions.push_back(std::move(*record));
  }
  return api::project::project_content_revision_from_value(api::project::project_document_value(data));
}

}  // namespace quorble::export_
