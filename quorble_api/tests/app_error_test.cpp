#include "api/diagnostics/app_error.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "api/diagnostics/general_error.h"
#include "core/base/json_write.h"

namespace quorble::api::diagnostics {
namespace {

TEST(AppErrorTest, NewValueHasDefaultsAndWritesEmptyCollections) {
  const AppError e = AppError::make("settings.corrupt", "settings.load_failed");
  EXPECT_EQ(e.severity, ErrorSeverity::Error);
  EXPECT_EQ(e.retryability, Retryability::NotRetryable);
  EXPECT_EQ(core::json_to_text(app_error_to_json(e)),
            R"({"code":"settings.corrupt","context":{},"message_args":{},"message_key":"settings.load_failed",)"
            R"("recovery_actions":[],"retryability":"not_retryable","severity":"error","source_chain":[]})");
}

TEST(AppErrorTest, ContextReplacesByKeyAndKeepsKeyOrder) {
  const AppError e = AppError::make("c", "k")
                         .with_context("path", "/a")
                         .with_context("error", std::string("first"))
                         .with_context("error", "second")
                         .with_recovery_action("reset_settings")
                         .with_recovery_action("reset_settings");
  EXPECT_EQ(e.context_map().size(), 2u);
  EXPECT_EQ(e.context_value("error"), "second");
  EXPECT_EQ(e.actions().size(), 2u);
  const std::string json = core::json_to_text(app_error_to_json(e));
  EXPECT_NE(json.find(R"("context":{"error":"second","path":"/a"})"), std::string::npos) << json;
}

TEST(AppErrorTest, DisplayTextPrefersTheFirstCause) {
  EXPECT_EQ(AppError::make("settings.corrupt", "settings.load_failed").display_text(),
            "settings.corrupt: settings.load_failed");
  const GeneralError cause = GeneralError("disk full").context("while saving preferences");
  const AppError wrapped = AppError::from_error("settings.corrupt", "settings.load_failed", cause);
  EXPECT_EQ(wrapped.display_text(), "settings.corrupt: while saving preferences");
  EXPECT_EQ(wrapped.sources(), (std::vector<std::string>{"while saving preferences", "disk full"}));
  EXPECT_EQ(AppError::from_error("a", "b", GeneralError("only")).sources(), std::vector<std::string>{"only"});
}

TEST(AppErrorTest, CodesAndKeysAreStoredUnchangedEvenEmpty) {
  const AppError e = AppError::make("", "");
  EXPECT_EQ(e.code.text(), "");
  EXPECT_EQ(e.display_text(), ": ");
}

TEST(AppErrorTest, TravelsInsideAGeneralErrorWhole) {
  AppError inner = AppError::make("media.source_missing", "media.source_missing").with_context("path", "/x");
  inner.severity = ErrorSeverity::Fatal;
  const GeneralError general = GeneralError::from_app_error(inner).context("opening the project");
  ASSERT_NE(general.app_error(), nullptr);
  EXPECT_EQ(*general.app_error(), inner);
  EXPECT_EQ(general.chain().back(), "media.source_missing: media.source_missing");
  EXPECT_EQ(GeneralError("plain").app_error(), nullptr);
}

TEST(AppErrorTest, DebugTextSingleLine) {
  AppError e = AppError::make("settings.corrupt", "settings.load_failed")
                   .with_context("path", "/a\"b")
                   .with_context("error", "bad")
                   .with_recovery_action("reset_settings");
  e.severity = ErrorSeverity::Fatal;
  e.retryability = Retryability::RetryAfterUserAction;
  EXPECT_EQ(e.debug_text(),
            R"(AppError { code: ErrorCode("settings.corrupt"), severity: Fatal, message_key: "settings.load_failed", )"
            R"(message_args: {}, context: {"error": "bad", "path": "/a\"b"}, source_chain: [], )"
            R"(retryability: RetryAfterUserAction, recovery_actions: [RecoveryActionId("reset_settings")] })");
}

TEST(AppErrorTest, DebugTextAlternate) {
  AppError e = AppError::make("c", "k").with_context("path", "/a").with_recovery_action("r");
  *e.source_chain = {"cause"};
  EXPECT_EQ(e.debug_text(true),
            "AppError {\n"
            "    code: ErrorCode(\n"
            "        \"c\",\n"
            "    ),\n"
            "    severity: Error,\n"
            "    message_key: \"k\",\n"
            "    message_args: {},\n"
            "    context: {\n"
            "        \"path\": \"/a\",\n"
            "    },\n"
            "    source_chain: [\n"
            "        \"cause\",\n"
            "    ],\n"
            "    retryability: NotRetryable,\n"
            "    recovery_actions: [\n"
            "        RecoveryActionId(\n"
            "            \"r\",\n"
            "        ),\n"
            "    ],\n"
            "}");
}

TEST(AppErrorTest, CopiesAreDeep) {
  AppError a = AppError::make("c", "k").with_context("x", "1");
  AppError b = a;
  (*b.context)["x"] = "2";
  EXPECT_EQ(a.context_value("x"), "1");
  EXPECT_FALSE(a == b);
}

}  // namespace
}  // namespace quorble::api::diagnostics
