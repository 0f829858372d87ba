#include "api/automation/policy.h"

#include <iterator>
#include <variant>

#include <nlohmann/json.hpp>

#include "api/session/application.h"
#include "api/session/project_revision.h"

#include "core/base/text.h"

namespace quorble::api::automation {

namespace {

AutomationError unsupported_version(const std::string& requested) {
  return AutomationError(AutomationErrorCode::UnsupportedVersion,
                         "unsupported automation API version " + requested + "; expected " +
                             std::to_string(kSupportedAutomationApiVersion))
      .with_context("requested_version", requested)
      .with_context("supported_version", std::to_string(kSupportedAutomationApiVersion));
}

}  // namespace

tl::expected<void, AutomationError> validate_lua(const LuaAutomationRequest& request, const CapabilitySet& granted) {
  if (request.api_version != kSupportedAutomationApiVersion) {
    return tl::unexpected(unsupported_version(std::to_string(request.api_version)));
  }
  if (core::trim_white_space(request.source).empty()) {
    return tl::unexpected(
        AutomationError(AutomationErrorCode::InvalidRequest, "Lua source must not be empty").with_path("source"));
  }
  if (request.source.size() > kMaxLuaSourceBytes) {
    return tl::unexpected(
        AutomationError(AutomationErrorCode::InvalidRequest, "Lua source exceeds the maximum byte length")
            .with_path("source")
            .with_context("maximum_bytes", std::to_string(kMaxLuaSourceBytes))
            .with_context("actual_bytes", std::to_string(request.source.size())));
  }
  if (request.max_instructions < kMinLuaInstructions || request.max_instructions > kMaxLuaInstructions) {
    return tl::unexpected(
        AutomationError(AutomationErrorCode::InvalidRequest, "max_instructions is outside the supported range")
            .with_path("max_instructions")
            .with_context("minimum", std::to_string(kMinLuaInstructions))
            .with_context("maximum", std::to_string(kMaxLuaInstructions)));
  }
  for (AutomationCapability capability : request.capabilities) {
    if (granted.count(capability) == 0) {
      return tl::unexpected(
          AutomationError::permission_denied(capability, "the host policy does not grant the requested capability"));
    }
  }
  for (AutomationCapability needed : {AutomationCapability::ProjectRead, AutomationCapability::ProjectEdit}) {
    if (request.capabilities.count(needed) == 0) {
      return tl::unexpected(
          AutomationError::permission_denied(needed, "Lua editing requires an explicit project capability"));
    }
  }
  return {};
}

ControlRequestKind control_request_kind(const session::ControlRequest& request) noexcept {
  // The variant's alternatives in declaration order.
  constexpr ControlRequestKind kKinds[] = {
      ControlRequestKind::SetPlaying,        ControlRequestKind::CaptureFrame,
      ControlRequestKind::CaptureFrameAt,    ControlRequestKind::CaptureCompositionFrame,
      ControlRequestKind::ExportComposition, ControlRequestKind::SetTime,
      ControlRequestKind::ClearCaches,
  };
  static_assert(std::size(kKinds) == std::variant_size_v<session::ControlRequest>);
  return kKinds[request.index()];
}

tl::expected<void, AutomationError> validate_control_requests(std::span<const session::ControlRequest> requests,
                                                              const CapabilitySet& requested,
                                                              const CapabilitySet& granted) {
  for (std::size_t i = 0; i < requests.size(); ++i) {
    AutomationCapability needs[2];
    std::size_t count = 0;
    switch (control_request_kind(requests[i])) {
      case ControlRequestKind::CaptureFrame:
      case ControlRequestKind::CaptureFrameAt:
      case ControlRequestKind::CaptureCompositionFrame:
        needs[count++] = AutomationCapability::FileWrite;
        break;
      case ControlRequestKind::ExportComposition:
        needs[count++] = AutomationCapability::FileWrite;
        if (std::get<session::control::ExportComposition>(requests[i]).video) {
          needs[count++] = AutomationCapability::Encoder;
        }
        break;
      case ControlRequestKind::SetPlaying:
      case ControlRequestKind::SetTime:
      case ControlRequestKind::ClearCaches:
        break;
    }
    for (std::size_t k = 0; k < count; ++k) {
      if (requested.count(needs[k]) == 0 || granted.count(needs[k]) == 0) {
        AutomationError error =
            AutomationError::permission_denied(needs[k], "a Lua control request requires an unavailable capability");
        error.operation_index = i;
        return tl::unexpected(std::move(error));
      }
    }
  }
  return {};
}

tl::expected<AutomationExecutionReport, AutomationError> execution_report(std::uint64_t before_content_revision,
                                                                          const session::Application& application,
                                                                          bool dry_run) {
  auto after = session::project_revision(application.session.project);
  if (!after) return tl::unexpected(AutomationError(AutomationErrorCode::Execution, after.error().text()));
  AutomationExecutionReport report;
  report.before_content_revision = before_content_revision;
  report.after_content_revision = *after;
  report.changed = before_content_revision != *after;
  report.estimated_targets = report.changed ? 1 : 0;
  report.active_composition_id = application.session.active_composition;
  report.current_time = application.playback.time;
  report.dry_run = dry_run;
  return report;
}

tl::expected<std::uint32_t, AutomationError> read_automation_api_version(const core::Json* value) {
  if (value == nullptr || !value->is_number_integer()) return kSupportedAutomationApiVersion;
  if (value->is_number_unsigned()) {
    const std::uint64_t v = value->get<std::uint64_t>();
    if (v <= 0xFFFFFFFFull) return static_cast<std::uint32_t>(v);
    return tl::unexpected(unsupported_version(std::to_string(v)));
  }
  const std::int64_t v = value->get<std::int64_t>();
  if (v >= 0 && v <= 0xFFFFFFFFll) return static_cast<std::uint32_t>(v);
  return tl::unexpected(unsupported_version(std::to_string(v)));
}

}  // namespace quorble::api::automation
