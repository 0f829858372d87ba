#include "api/project/content_revision.h"

#include <nlohmann/json.hpp>

#include "api/diagnostics/general_error.h"
#include "api/project/document.h"
#include "core/base/hash.h"
#include "core/base/json_write.h"

namespace quorble::api::project {

namespace {

DocumentContentRevision revision_of_text(const std::string& text) {
  core::SipHasher13 hasher;
  hasher.write_u64(text.size());
  hasher.write_bytes(text.data(), text.size());
  return hasher.finish();
}

}  // namespace

nlohmann::json canonical_json_value(const nlohmann::json& value) {
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& element : value) out.push_back(canonical_json_value(element));
    return out;
  }
  if (value.is_object()) {
    // The tree's objects already order keys by byte (std::string compares
    // as unsigned bytes); rebuilding keeps that true for any input tree.
    nlohmann::json out = nlohmann::json::object();
    for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = canonical_json_value(it.value());
    return out;
  }
  return value;
}

tl::expected<DocumentContentRevision, diagnostics::GeneralError> project_content_revision_from_value(
    nlohmann::json document) {
  if (!document.is_object()) {
    return tl::unexpected(diagnostics::GeneralError("ProjectData did not serialize as an object"));
  }
  document["last_opened_composition_id"] = nullptr;
  document["last_opened_time"] = 0.0;
  const std::string text = core::json_to_text(canonical_json_value(document), core::JsonStyle::Compact);
  return revision_of_text(text);
}

tl::expected<DocumentContentRevision, diagnostics::GeneralError> project_content_revision(const ProjectData& data) {
  auto text = write_project_document_canonical(data, true);
  if (!text) return tl::unexpected(diagnostics::GeneralError(std::move(text.error())));
  return revision_of_text(*text);
}

}  // namespace quorble::api::project
