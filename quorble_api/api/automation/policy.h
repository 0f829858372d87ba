#pragma once

// The policy a Lua automation run must pass: the scripting API version, the
// size of the source, the instruction budget and the capabilities it asks
// for, checked before it starts; the capabilities its queued control
// requests need, checked while it runs; and the report of what it changed.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <tl/expected.hpp>

#include "api/automation/automation_error.h"
#include "api/session/control_request.h"

namespace quorble::api::session {
class Application;
}

namespace quorble::api::automation {

inline constexpr std::uint32_t kSupportedAutomationApiVersion = 1;
inline constexpr std::size_t kMaxLuaSourceBytes = 524288;
inline constexpr std::uint64_t kMinLuaInstructions = 1000;
inline constexpr std::uint64_t kMaxLuaInstructions = 10000000;

struct LuaAutomationRequest {
  std::string source;
  std::uint32_t api_version = kSupportedAutomationApiVersion;
  std::uint64_t max_instructions = 1000000;
  bool dry_run = false;
  CapabilitySet capabilities;
};

// The checks in order; the first failure is returned.
tl::expected<void, AutomationError> validate_lua(const LuaAutomationRequest& request, const CapabilitySet& granted);

// What a queued control request does, as far as capabilities go.
enum class ControlRequestKind : std::uint8_t {
  CaptureFrame,
  CaptureFrameAt,
  CaptureCompositionFrame,
  ExportComposition,
  SetPlaying,
  SetTime,
  ClearCaches,
};

ControlRequestKind control_request_kind(const session::ControlRequest& request) noexcept;

// Every capability a request needs must be both requested by the run and
// granted by the host; the first missing one fails with the request's
// position as operation index.
tl::expected<void, AutomationError> validate_control_requests(std::span<const session::ControlRequest> requests,
                                                              const CapabilitySet& requested,
                                                              const CapabilitySet& granted);

// The report of a finished run: the project's content revision, computed
// from its document data now, against the one before the run. Changes
// nothing.
tl::expected<AutomationExecutionReport, AutomationError> execution_report(std::uint64_t before_content_revision,
                                                                          const session::Application& application,
                                                                          bool dry_run);

// The "api_version" member of a run request: absent or not an integer reads
// as 1; an integer that is not a 32-bit version is refused as an unsupported
// version rather than read as 1 (a client asking for version 2^32 must not
// get version 1 behaviour).
tl::expected<std::uint32_t, AutomationError> read_automation_api_version(const core::Json* value);

}  // namespace quorble::api::automation
