#include "export/coordinator/request.h"

#include "core/jobs/jobs.h"

namespace quorble::export_::coordinator {

// One counter for every kind of background job in the process, so an
// export and a media job never share an id.
std::uint64_t next_job_id() { return core::next_job_id(); }

ExportRequest ExportRequest::make(std::uint64_t expected_revision, std::uint32_t composition_id,
                                  ExportJobConfig job_config) {
  ExportRequest request;
  request.job_config = std::move(job_config);
  request.job_id = next_job_id();
  request.expected_revision = expected_revision;
  request.composition_id = composition_id;
  return request;
}

}  // namespace quorble::export_::coordinator
