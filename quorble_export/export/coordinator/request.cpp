#include "export/coordinator/request.h"

namespace quorble::export_::coordinator {

std::uint64_t next_job_id() {
  static std::atomic<std::uint64_t> counter{1};
  return counter.fetch_add(1, std::memory_order_seq_cst);
}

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
