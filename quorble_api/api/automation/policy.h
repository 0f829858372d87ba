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

struct ControlRequestNeeds {
  ControlRequestKind kind = ControlRequestKind::SetTime;
  // ExportComposition of a video (needs the encoder too).
  bool exports_video = false;
};

// Every capability a request needs must be both requested by the run and
// granted by the host; the first missing one fails with the request's
// position as operation index.
tl::expected<void, AutomationError> validate_control_requests(std::span<const ControlRequestNeeds> requests,
                                                              const CapabilitySet& requested,
                                                              const CapabilitySet& granted);

// The report of a finished run from the content revisions before and after
// it (the latter, or the failure's text when it could not be computed).
tl::expected<AutomationExecutionReport, AutomationError> execution_report(
    std::uint64_t before_content_revision, const tl::expected<std::uint64_t, std::string>& after_content_revision,
    std::optional<std::uint32_t> active_composition_id, double current_time, bool dry_run);

// The "api_version" member of a run request: absent or not an integer reads
// as 1; an integer that is not a 32-bit version is refused as an unsupported
// version rather than read as 1 (a client asking for version 2^32 must not
// get version 1 behaviour).
tl::expected<std::uint32_t, AutomationError> read_automation_api_version(const core::Json* value);

}  // namespace quorble::api::automation
