#include "api/automation/automation_error.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace quorble::api::automation {

namespace {

constexpr std::string_view kCodeNames[] = {"unsupported_version", "invalid_request", "permission_denied", "parse",
                                           "validation",          "execution",       "io",                "render",
                                           "export",              "cancelled",       "timeout"};
constexpr std::string_view kCodeVariants[] = {"UnsupportedVersion", "InvalidRequest", "PermissionDenied", "Parse",
                                              "Validation",         "Execution",      "Io",               "Render",
                                              "Export",             "Cancelled",      "Timeout"};
constexpr std::string_view kCapabilityNames[] = {"project_read", "project_edit", "file_read", "file_write", "encoder"};

void quoted(std::string& out, std::string_view s) { core::append_quoted_debug_string(out, s); }

}  // namespace

std::string_view automation_error_code_name(AutomationErrorCode code) noexcept {
  return kCodeNames[static_cast<std::size_t>(code)];
}

std::string_view automation_error_code_variant(AutomationErrorCode code) noexcept {
  return kCodeVariants[static_cast<std::size_t>(code)];
}

std::string_view automation_capability_name(AutomationCapability capability) noexcept {
  return kCapabilityNames[static_cast<std::size_t>(capability)];
}

CapabilitySet all_automation_capabilities() {
  CapabilitySet all;
  for (std::size_t i = 0; i < kAutomationCapabilityCount; ++i) all.insert(static_cast<AutomationCapability>(i));
  return all;
}

core::JsonResult<AutomationCapability> read_automation_capability(const core::Json& value) {
  auto tag = core::read_json_variant_tag(value);
  if (!tag) return tl::unexpected(std::move(tag.error()));
  auto index = core::match_json_variant_name(tag->name, kCapabilityNames);
  if (!index) return tl::unexpected(std::move(index.error()));
  if (auto unit = core::expect_json_unit_variant(*tag); !unit) return tl::unexpected(std::move(unit.error()));
  return static_cast<AutomationCapability>(*index);
}

core::JsonResult<CapabilitySet> read_automation_capabilities(const core::Json& value) {
  CapabilitySet set;
  auto read = core::read_json_sequence(value, [&](std::size_t, const core::Json& element) -> core::JsonResult<void> {
    auto capability = read_automation_capability(element);
    if (!capability) return tl::unexpected(std::move(capability.error()));
    set.insert(*capability);
    return {};
  });
  if (!read) return tl::unexpected(std::move(read.error()));
  return set;
}

AutomationError AutomationError::permission_denied(AutomationCapability capability, std::string_view diagnostic) {
  AutomationError error(AutomationErrorCode::PermissionDenied, std::string(diagnostic));
  error.context.emplace("capability", std::string(automation_capability_name(capability)));
  return error;
}

AutomationError AutomationError::with_context(std::string_view key, std::string value) && {
  context.insert_or_assign(std::string(key), std::move(value));
  return std::move(*this);
}

AutomationError AutomationError::with_path(std::string_view p) && {
  path = std::string(p);
  return std::move(*this);
}

std::string AutomationError::display_text() const {
  std::string out(automation_error_code_variant(code));
  out += ": ";
  out += diagnostic;
  if (!context.empty()) {
    out += " [";
    bool first = true;
    for (const auto& [k, v] : context) {
      if (!first) out += ", ";
      first = false;
      out += k;
      out += '=';
      out += v;
    }
    out += ']';
  }
  return out;
}

std::string AutomationError::debug_text(bool alternate) const {
  // "Some(<inner>)", or the inner value on its own line in the alternate form.
  auto some = [&](const std::string& inner, int indent) {
    std::string s = "Some(";
    if (alternate) {
      s += '\n';
      s.append(static_cast<std::size_t>(indent + 4), ' ');
      s += inner;
      s += ",\n";
      s.append(static_cast<std::size_t>(indent), ' ');
    } else {
      s += inner;
    }
    return s + ")";
  };
  auto optional_index = [&](int indent) {
    return operation_index ? some(std::to_string(*operation_index), indent) : std::string("None");
  };
  auto optional_path = [&](int indent) {
    if (!path) return std::string("None");
    std::string inner;
    quoted(inner, *path);
    return some(inner, indent);
  };
  auto context_text = [&](int indent) {
    if (context.empty()) return std::string("{}");
    std::string s = "{";
    bool first = true;
    for (const auto& [k, v] : context) {
      if (alternate) {
        s += '\n';
        s.append(static_cast<std::size_t>(indent + 4), ' ');
      } else if (!first) {
        s += ", ";
      }
      first = false;
      quoted(s, k);
      s += ": ";
      quoted(s, v);
      if (alternate) s += ',';
    }
    if (alternate) {
      s += '\n';
      s.append(static_cast<std::size_t>(indent), ' ');
    }
    return s + "}";
  };
  std::string diag;
  quoted(diag, diagnostic);
  const int indent = alternate ? 4 : 0;
  const std::pair<std::string_view, std::string> fields[] = {
      {"code", std::string(automation_error_code_variant(code))},
      {"operation_index", optional_index(indent)},
      {"path", optional_path(indent)},
      {"context", context_text(indent)},
      {"retryable", retryable ? "true" : "false"},
      {"diagnostic", diag},
  };
  std::string out = "AutomationError {";
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    if (alternate) {
      out += "\n    ";
    } else {
      out += i == 0 ? " " : ", ";
    }
    out += fields[i].first;
    out += ": ";
    out += fields[i].second;
    if (alternate) out += ',';
  }
  out += alternate ? "\n}" : " }";
  return out;
}

nlohmann::json automation_error_to_json(const AutomationError& error) {
  nlohmann::json out = nlohmann::json::object();
  out["code"] = std::string(automation_error_code_name(error.code));
  if (error.operation_index) out["operation_index"] = static_cast<std::uint64_t>(*error.operation_index);
  if (error.path) out["path"] = *error.path;
  if (!error.context.empty()) {
    nlohmann::json context = nlohmann::json::object();
    for (const auto& [k, v] : error.context) context[k] = v;
    out["context"] = std::move(context);
  }
  out["retryable"] = error.retryable;
  out["diagnostic"] = error.diagnostic;
  return out;
}

nlohmann::json execution_report_to_json(const AutomationExecutionReport& report) {
  nlohmann::json out = nlohmann::json::object();
  out["api_version"] = report.api_version;
  out["document_schema_version"] = report.document_schema_version;
  out["transaction"] = "atomic";
  out["mode"] = report.dry_run ? "dry_run" : "apply";
  nlohmann::json impact = nlohmann::json::object();
  impact["changed"] = report.changed;
  impact["before_content_revision"] = report.before_content_revision;
  impact["after_content_revision"] = report.after_content_revision;
  impact["estimated_targets"] = report.estimated_targets;
  impact["warnings"] = report.warnings;
  out["impact"] = std::move(impact);
  out["active_composition_id"] =
      report.active_composition_id ? nlohmann::json(*report.active_composition_id) : nlohmann::json(nullptr);
  out["current_time"] = std::isfinite(report.current_time) ? nlohmann::json(report.current_time) : nlohmann::json(nullptr);
  return out;
}

}  // namespace quorble::api::automation
