#include "api/session/project_revision.h"

#include "api/project/content_revision.h"
#include "api/project/document.h"
#include "api/project/project_conversion.h"

namespace quorble::api::session {

tl::expected<std::uint64_t, diagnostics::GeneralError> project_revision(const core::Project& project) {
  auto data = project::project_data_for_writing(project);
  if (!data) return tl::unexpected(std::move(data.error()));
  return project::project_content_revision(*data);
}

}  // namespace quorble::api::session
