#pragma once

// The one error value that reaches the user, the notifications and the
// diagnostics bundle. Every module keeps its own error types; at the
// boundary to the user a failure becomes an AppError with a stable dotted
// code ("settings.corrupt"), a translation key for its message, structured
// context, the texts of its causes, a retry hint and the ids of recovery
// actions the interface may offer.
//
// The four collections sit behind one heap allocation each so that the
// value stays small while it travels through result values (also from
// worker threads to the main thread). It owns all its data.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quorble::api::diagnostics {

class GeneralError;

struct ErrorCode {
  std::string value;
  const std::string& text() const noexcept { return value; }
  friend bool operator==(const ErrorCode&, const ErrorCode&) = default;
};

struct RecoveryActionId {
  std::string value;
  const std::string& text() const noexcept { return value; }
  friend bool operator==(const RecoveryActionId&, const RecoveryActionId&) = default;
};

enum class ErrorSeverity : std::uint8_t { Info, Warning, Error, Fatal };
enum class Retryability : std::uint8_t { NotRetryable, Retryable, RetryAfterUserAction };

// JSON names: "info", "warning", "error", "fatal"; "not_retryable",
// "retryable", "retry_after_user_action". Debug names: the variant names.
std::string_view severity_json_name(ErrorSeverity severity) noexcept;
std::string_view severity_debug_name(ErrorSeverity severity) noexcept;
std::string_view retryability_json_name(Retryability retryability) noexcept;
std::string_view retryability_debug_name(Retryability retryability) noexcept;

// Recovery action ids in use.
inline constexpr std::string_view kActionResetSettings = "reset_settings";
inline constexpr std::string_view kActionOpenSettingsFolder = "open_settings_folder";
inline constexpr std::string_view kActionChooseAnotherDestination = "choose_another_destination";
inline constexpr std::string_view kActionRetryExport = "retry_export";

using TextMap = std::map<std::string, std::string, std::less<>>;

struct AppError {
  ErrorCode code;
  ErrorSeverity severity = ErrorSeverity::Error;
  std::string message_key;
  std::unique_ptr<TextMap> message_args = std::make_unique<TextMap>();
  std::unique_ptr<TextMap> context = std::make_unique<TextMap>();
  std::unique_ptr<std::vector<std::string>> source_chain = std::make_unique<std::vector<std::string>>();
  Retryability retryability = Retryability::NotRetryable;
  std::unique_ptr<std::vector<RecoveryActionId>> recovery_actions =
      std::make_unique<std::vector<RecoveryActionId>>();

  AppError() = default;
  AppError(const AppError& other);
  AppError& operator=(const AppError& other);
  AppError(AppError&&) noexcept = default;
  AppError& operator=(AppError&&) noexcept = default;
  ~AppError() = default;

  // Severity Error, not retryable, every collection empty.
  static AppError make(std::string_view code, std::string_view message_key);
  // As `make`, with the source chain holding the display text of the cause
  // and of each of its causes in turn, outermost first.
  static AppError from_error(std::string_view code, std::string_view message_key, const GeneralError& cause);

  // Inserts or replaces one context entry.
  AppError with_context(std::string_view key, std::string_view value) &&;
  AppError with_context(std::string_view key, std::string&& value) &&;
  AppError with_context(std::string_view key, const char* value) && {
    return std::move(*this).with_context(key, std::string_view(value));
  }
  // Appends a recovery action (duplicates stay).
  AppError with_recovery_action(std::string_view id) &&;

  // "<code>: <first source-chain entry>", or "<code>: <message key>" when
  // the chain is empty.
  std::string display_text() const;
  // The whole structure, every field in declaration order; `alternate` is
  // the multi-line form indented by four spaces per level.
  std::string debug_text(bool alternate = false) const;

  // Convenience readers for callers and tests.
  const TextMap& context_map() const noexcept { return *context; }
  const std::vector<std::string>& sources() const noexcept { return *source_chain; }
  const std::vector<RecoveryActionId>& actions() const noexcept { return *recovery_actions; }
  // The context value of `key`, or empty text.
  std::string_view context_value(std::string_view key) const noexcept;

  friend bool operator==(const AppError& a, const AppError& b);
};

// The JSON form written into diagnostics bundles: an object with "code",
// "severity", "message_key", "message_args", "context", "source_chain",
// "retryability" and "recovery_actions" (held in a tree whose objects keep
// their keys in byte order). There is no reader.
nlohmann::json app_error_to_json(const AppError& error);

}  // namespace quorble::api::diagnostics
