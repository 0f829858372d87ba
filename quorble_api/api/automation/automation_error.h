#pragma once

// What a Lua automation run reports: one coded AutomationError on failure,
// one AutomationExecutionReport on success, both returned as JSON to the
// socket client or the script panel; and the capabilities a run asks for.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/base/json_read.h"

namespace quorble::api::automation {

enum class AutomationErrorCode : std::uint8_t {
  UnsupportedVersion,
  InvalidRequest,
  PermissionDenied,
  Parse,
  Validation,
  Execution,
  Io,
  Render,
  Export,
  Cancelled,
  Timeout,
};

// "unsupported_version", ...: the name used in JSON.
std::string_view automation_error_code_name(AutomationErrorCode code) noexcept;
// "UnsupportedVersion", ...: the name used in the text forms.
std::string_view automation_error_code_variant(AutomationErrorCode code) noexcept;

enum class AutomationCapability : std::uint8_t { ProjectRead, ProjectEdit, FileRead, FileWrite, Encoder };

inline constexpr std::size_t kAutomationCapabilityCount = 5;

// "project_read", "project_edit", "file_read", "file_write", "encoder".
std::string_view automation_capability_name(AutomationCapability capability) noexcept;

// Ordered by declaration, so duplicates collapse and checks run in that
// order.
using CapabilitySet = std::set<AutomationCapability>;

CapabilitySet all_automation_capabilities();

// A capability name as a string, or a single-key object naming it with a
// null value.
core::JsonResult<AutomationCapability> read_automation_capability(const core::Json& value);
// An array of capabilities; one bad element refuses the whole list.
core::JsonResult<CapabilitySet> read_automation_capabilities(const core::Json& value);

struct AutomationError {
  AutomationErrorCode code = AutomationErrorCode::Execution;
  std::optional<std::size_t> operation_index;
  std::optional<std::string> path;
  std::map<std::string, std::string, std::less<>> context;
  bool retryable = false;
  std::string diagnostic;

  AutomationError() = default;
  AutomationError(AutomationErrorCode c, std::string message) : code(c), diagnostic(std::move(message)) {}

  // PermissionDenied naming the capability in the context entry "capability".
  static AutomationError permission_denied(AutomationCapability capability, std::string_view diagnostic);

  AutomationError with_context(std::string_view key, std::string value) &&;
  AutomationError with_path(std::string_view path) &&;

  // "<Variant>: <diagnostic>", then " [key=value, ...]" when the context is
  // not empty.
  std::string display_text() const;
  // "AutomationError { code: ..., operation_index: None, ... }"; `alternate`
  // puts each field on its own line.
  std::string debug_text(bool alternate = false) const;

  friend bool operator==(const AutomationError&, const AutomationError&) = default;
};

// {"code", "operation_index"?, "path"?, "context"?, "retryable",
// "diagnostic"} in a tree whose objects keep their keys in byte order.
nlohmann::json automation_error_to_json(const AutomationError& error);

struct AutomationExecutionReport {
  std::uint32_t api_version = 1;
  std::uint32_t document_schema_version = 7;
  bool dry_run = false;
  bool changed = false;
  std::uint64_t before_content_revision = 0;
  std::uint64_t after_content_revision = 0;
  std::uint64_t estimated_targets = 0;
  std::vector<std::string> warnings;
  std::optional<std::uint32_t> active_composition_id;
  double current_time = 0.0;
};

nlohmann::json execution_report_to_json(const AutomationExecutionReport& report);

}  // namespace quorble::api::automation
