#include "api/session/project_revision.h"

#include "api/project/content_revision.h"
#include "api/project/document.h"
#include "api/project/project_conversion.h"

namespace quorble::api::session {

tl::expected<std::uint64_t, diagnostics::GeneralError> project_revision(const core::Project& project) {
  auto data = project::project_data(project);
  if (!data) return tl::unexpected(std::move(data.error()));
  return project::project_content_revision_from_value(project::project_document_value(*data));
}

}  // namespace quorble::api::session
