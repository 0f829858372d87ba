#include "api/automation/policy.h"

#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "api/diagnostics/general_error.h"
#include "api/session/application.h"
#include "api/session/project_revision.h"
#include "core/base/json_write.h"

namespace quorble::api::automation {
namespace {

using nlohmann::json;

std::string compact(const json& v) { return core::json_to_text(v); }

LuaAutomationRequest good_request() {
  LuaAutomationRequest r;
  r.source = "pk.app:new_layer()";
  r.capabilities = {AutomationCapability::ProjectRead, AutomationCapability::ProjectEdit};
  return r;
}

TEST(AutomationErrorTest, PermissionDeniedJson) {
  const auto e = AutomationError::permission_denied(AutomationCapability::FileWrite, "D");
  EXPECT_EQ(compact(automation_error_to_json(e)),
            R"({"code":"permission_denied","context":{"capability":"file_write"},"diagnostic":"D","retryable":false})");
  EXPECT_EQ(e.display_text(), "PermissionDenied: D [capability=file_write]");
}

TEST(AutomationErrorTest, PathIndexAndContextForms) {
  AutomationError e = AutomationError(AutomationErrorCode::InvalidRequest, "bad").with_path("x").with_path("source");
  e.operation_index = 0;
  const json j = automation_error_to_json(e);
  EXPECT_EQ(j["path"], "source");
  EXPECT_EQ(j["operation_index"], 0);
  EXPECT_FALSE(j.contains("context"));
  EXPECT_EQ(e.display_text(), "InvalidRequest: bad");
  const auto ranged = std::move(e).with_context("minimum", "1000").with_context("maximum", "10000000");
  EXPECT_EQ(ranged.display_text(), "InvalidRequest: bad [maximum=10000000, minimum=1000]");
}

TEST(AutomationErrorTest, DebugTexts) {
  AutomationError e(AutomationErrorCode::Timeout, "slow \"run\"");
  e.operation_index = 3;
  e = std::move(e).with_context("k", "v");
  EXPECT_EQ(e.debug_text(), R"(AutomationError { code: Timeout, operation_index: Some(3), path: None, )"
                            R"(context: {"k": "v"}, retryable: false, diagnostic: "slow \"run\"" })");
  EXPECT_EQ(e.debug_text(true),
            "AutomationError {\n"
            "    code: Timeout,\n"
            "    operation_index: Some(\n"
            "        3,\n"
            "    ),\n"
            "    path: None,\n"
            "    context: {\n"
            "        \"k\": \"v\",\n"
            "    },\n"
            "    retryable: false,\n"
            "    diagnostic: \"slow \\\"run\\\"\",\n"
            "}");
}

TEST(AutomationErrorTest, TravelsInsideAGeneralError) {
  const auto e = AutomationError::permission_denied(AutomationCapability::Encoder, "needs the encoder");
  const auto general = diagnostics::GeneralError::from_typed(e).context("export failed");
  ASSERT_NE(general.get_if<AutomationError>(), nullptr);
  EXPECT_EQ(*general.get_if<AutomationError>(), e);
  EXPECT_EQ(general.app_error(), nullptr);
  EXPECT_EQ(general.chain().back(), e.display_text());
}

TEST(AutomationErrorTest, CapabilitiesFromJson) {
  auto set = read_automation_capabilities(json::array({"file_read", "project_read", "file_read"}));
  ASSERT_TRUE(set);
  EXPECT_EQ(*set, (CapabilitySet{AutomationCapability::ProjectRead, AutomationCapability::FileRead}));
  EXPECT_EQ(*set->begin(), AutomationCapability::ProjectRead);
  EXPECT_EQ(read_automation_capability(json::object({{"encoder", nullptr}})).value(), AutomationCapability::Encoder);
  EXPECT_FALSE(read_automation_capability(json::object({{"encoder", true}})));
  auto wrong_case = read_automation_capability(json("Encoder"));
  ASSERT_FALSE(wrong_case);
  EXPECT_NE(wrong_case.error().message.find("`project_read`"), std::string::npos) << wrong_case.error().message;
  EXPECT_FALSE(read_automation_capabilities(json::array({"file_read", "nope"})));
}

TEST(AutomationErrorTest, ReportJson) {
  AutomationExecutionReport r;
  r.dry_run = true;
  r.before_content_revision = 5;
  r.after_content_revision = 5;
  r.current_time = std::numeric_limits<double>::infinity();
  EXPECT_EQ(compact(execution_report_to_json(r)),
            R"({"active_composition_id":null,"api_version":1,"current_time":null,"document_schema_version":7,)"
            R"("impact":{"after_content_revision":5,"before_content_revision":5,"changed":false,"estimated_targets":0,)"
            R"("warnings":[]},"mode":"dry_run","transaction":"atomic"})");
}

TEST(AutomationPolicyTest, ValidateLuaTable) {
  struct Case {
    const char* name;
    LuaAutomationRequest request;
    CapabilitySet granted;
    std::optional<AutomationErrorCode> code;
    std::string capability_or_path;
  };
  const CapabilitySet project = {AutomationCapability::ProjectRead, AutomationCapability::ProjectEdit};
  auto with = [&](auto change) {
    LuaAutomationRequest r = good_request();
    change(r);
    return r;
  };
  const Case cases[] = {
      {"fine", good_request(), project, std::nullopt, ""},
      {"version 2", with([](auto& r) { r.api_version = 2; }), project, AutomationErrorCode::UnsupportedVersion, ""},
      {"blank", with([](auto& r) { r.source = " \n\t "; r.api_version = 1; }), project,
       AutomationErrorCode::InvalidRequest, "source"},
      {"exactly the limit", with([](auto& r) { r.source = std::string(kMaxLuaSourceBytes, 'x'); }), project,
       std::nullopt, ""},
      {"one byte over", with([](auto& r) { r.source = std::string(kMaxLuaSourceBytes + 1, 'x'); }), project,
       AutomationErrorCode::InvalidRequest, "source"},
      {"budget 999", with([](auto& r) { r.max_instructions = 999; }), project, AutomationErrorCode::InvalidRequest,
       "max_instructions"},
      {"budget 1000", with([](auto& r) { r.max_instructions = 1000; }), project, std::nullopt, ""},
      {"budget 10000000", with([](auto& r) { r.max_instructions = 10000000; }), project, std::nullopt, ""},
      {"budget 10000001", with([](auto& r) { r.max_instructions = 10000001; }), project,
       AutomationErrorCode::InvalidRequest, "max_instructions"},
      {"not granted", with([](auto& r) { r.capabilities.insert(AutomationCapability::FileRead); }), project,
       AutomationErrorCode::PermissionDenied, "file_read"},
      {"only edit", with([](auto& r) { r.capabilities = {AutomationCapability::ProjectEdit}; }), project,
       AutomationErrorCode::PermissionDenied, "project_read"},
      {"only read", with([](auto& r) { r.capabilities = {AutomationCapability::ProjectRead}; }), project,
       AutomationErrorCode::PermissionDenied, "project_edit"},
      {"nothing", with([](auto& r) { r.capabilities = {}; }), project, AutomationErrorCode::PermissionDenied,
       "project_read"},
  };
  for (const Case& c : cases) {
    auto r = validate_lua(c.request, c.granted);
    if (!c.code) {
      EXPECT_TRUE(r) << c.name << ": " << r.error().display_text();
      continue;
    }
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().code, *c.code) << c.name;
    EXPECT_FALSE(r.error().retryable);
    EXPECT_FALSE(r.error().operation_index);
    if (*c.code == AutomationErrorCode::PermissionDenied) {
      EXPECT_EQ(r.error().context.at("capability"), c.capability_or_path) << c.name;
    } else if (!c.capability_or_path.empty()) {
      EXPECT_EQ(r.error().path, c.capability_or_path) << c.name;
    }
  }
}

TEST(AutomationPolicyTest, MessagesOfTheVersionAndSizeChecks) {
  LuaAutomationRequest r = good_request();
  r.api_version = 2;
  EXPECT_EQ(validate_lua(r, {}).error().display_text(),
            "UnsupportedVersion: unsupported automation API version 2; expected 1 "
            "[requested_version=2, supported_version=1]");
  r = good_request();
  r.source = std::string(600000, 'x');
  EXPECT_EQ(validate_lua(r, {}).error().display_text(),
            "InvalidRequest: Lua source exceeds the maximum byte length [actual_bytes=600000, maximum_bytes=524288]");
}

// A version beyond 32 bits is refused as what it is, not read as version 1.
TEST(AutomationPolicyTest, ApiVersionReading) {
  EXPECT_EQ(read_automation_api_version(nullptr).value(), 1u);
  const json text = "2";
  EXPECT_EQ(read_automation_api_version(&text).value(), 1u);
  const json two = 2;
  EXPECT_EQ(read_automation_api_version(&two).value(), 2u);
  for (const json& big : {json(4294967296ull), json(-1), json(18446744073709551615ull)}) {
    auto r = read_automation_api_version(&big);
    ASSERT_FALSE(r) << big.dump();
    EXPECT_EQ(r.error().code, AutomationErrorCode::UnsupportedVersion);
    EXPECT_EQ(r.error().context.at("requested_version"), big.dump());
  }
}

TEST(AutomationPolicyTest, ControlRequests) {
  namespace control = session::control;
  const CapabilitySet all = all_automation_capabilities();
  const CapabilitySet file_write = {AutomationCapability::FileWrite};
  EXPECT_TRUE(validate_control_requests({}, {}, {}));
  control::ExportComposition frames{"out", "frame", 1, 64, 64, 24, 10, false};
  control::ExportComposition video = frames;
  video.video = true;
  const session::ControlRequest queue[] = {control::SetTime{1.0}, frames, video};
  auto r = validate_control_requests(queue, file_write, all);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().context.at("capability"), "encoder");
  EXPECT_EQ(r.error().operation_index, 2u);
  EXPECT_EQ(r.error().diagnostic, "a Lua control request requires an unavailable capability");
  // Requested but not granted.
  const session::ControlRequest capture[] = {control::CaptureCompositionFrame{"shot.png", 0.5, 1}};
  auto not_granted = validate_control_requests(capture, file_write, {});
  ASSERT_FALSE(not_granted);
  EXPECT_EQ(not_granted.error().operation_index, 0u);
  EXPECT_EQ(not_granted.error().context.at("capability"), "file_write");
  EXPECT_TRUE(validate_control_requests(capture, file_write, all));
  // Granted but not requested.
  EXPECT_FALSE(validate_control_requests(capture, {}, all));
  // Requests that need nothing pass an empty policy.
  const session::ControlRequest free[] = {control::SetPlaying{true}, control::SetTime{2.0}, control::ClearCaches{}};
  EXPECT_TRUE(validate_control_requests(free, {}, {}));
  const std::pair<session::ControlRequest, ControlRequestKind> kinds[] = {
      {control::SetPlaying{}, ControlRequestKind::SetPlaying},
      {control::CaptureFrame{}, ControlRequestKind::CaptureFrame},
      {control::CaptureFrameAt{}, ControlRequestKind::CaptureFrameAt},
      {control::CaptureCompositionFrame{}, ControlRequestKind::CaptureCompositionFrame},
      {control::ExportComposition{}, ControlRequestKind::ExportComposition},
      {control::SetTime{}, ControlRequestKind::SetTime},
      {control::ClearCaches{}, ControlRequestKind::ClearCaches}};
  for (const auto& [request, kind] : kinds) EXPECT_EQ(control_request_kind(request), kind);
}

TEST(AutomationPolicyTest, ReportsComputeTheContentRevision) {
  session::Application app = session::Application::create();
  const std::uint64_t before = *session::project_revision(app.session.project);
  auto unchanged = execution_report(before, app, true);
  ASSERT_TRUE(unchanged);
  EXPECT_FALSE(unchanged->changed);
  EXPECT_EQ(unchanged->estimated_targets, 0u);
  EXPECT_EQ(unchanged->after_content_revision, before);
  EXPECT_EQ(unchanged->active_composition_id, app.session.active_composition);
  EXPECT_TRUE(unchanged->dry_run);

  app.session.project.compositions.begin()->second.name = "Renamed";
  app.seek(4, 1.5);
  auto changed = execution_report(before, app, false);
  ASSERT_TRUE(changed);
  EXPECT_TRUE(changed->changed);
  EXPECT_EQ(changed->estimated_targets, 1u);
  EXPECT_NE(changed->after_content_revision, before);
  EXPECT_EQ(changed->current_time, 1.5);
  EXPECT_FALSE(changed->dry_run);
}

}  // namespace
}  // namespace quorble::api::automation
