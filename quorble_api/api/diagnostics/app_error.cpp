#include "api/diagnostics/app_error.h"

#include <nlohmann/json.hpp>

#include "api/diagnostics/general_error.h"
#include "core/base/json_read.h"

namespace quorble::api::diagnostics {

namespace {

template <class T>
std::unique_ptr<T> clone(const std::unique_ptr<T>& p) {
  return std::make_unique<T>(p ? *p : T{});
}

// Writes debug texts the way the structure printer of the error's type
// does: "Name { field: value, ... }" on one line, or with every field,
// entry or element on its own line, four spaces deeper than its parent,
// followed by ",".
class DebugPrinter {
 public:
  explicit DebugPrinter(bool alternate) : alternate_(alternate) {}

  std::string take() && { return std::move(out_); }

  void quoted(std::string_view s) { core::append_quoted_debug_string(out_, s); }
  void raw(std::string_view s) { out_ += s; }

  // "Name(<inner>)".
  template <class Inner>
  void tuple(std::string_view name, Inner&& inner) {
    out_ += name;
    out_ += '(';
    if (alternate_) {
      ++depth_;
      newline();
      inner();
      out_ += ',';
      --depth_;
      newline();
    } else {
      inner();
    }
    out_ += ')';
  }

  // A sequence of items between `open` and `close`; `item(i)` prints item i.
  template <class Item>
  void group(char open, char close, std::size_t count, Item&& item) {
    out_ += open;
    if (count == 0) {
      out_ += close;
      return;
    }
    if (alternate_) {
      ++depth_;
      for (std::size_t i = 0; i < count; ++i) {
        newline();
        item(i);
        out_ += ',';
      }
      --depth_;
      newline();
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out_ += ", ";
        item(i);
      }
    }
    out_ += close;
  }

  template <class Fields>
  void structure(std::string_view name, std::size_t count, Fields&& field) {
    out_ += name;
    out_ += ' ';
    if (alternate_) {
      out_ += '{';
      ++depth_;
      for (std::size_t i = 0; i < count; ++i) {
        newline();
        field(i);
        out_ += ',';
      }
      --depth_;
      newline();
      out_ += '}';
    } else {
      out_ += "{ ";
      for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out_ += ", ";
        field(i);
      }
      out_ += " }";
    }
  }

  void text_map(const TextMap& map) {
    auto it = map.begin();
    group('{', '}', map.size(), [&](std::size_t) {
      quoted(it->first);
      out_ += ": ";
      quoted(it->second);
      ++it;
    });
  }

 private:
  void newline() {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(depth_) * 4, ' ');
  }

  bool alternate_;
  int depth_ = 0;
  std::string out_;
};

}  // namespace

std::string_view severity_json_name(ErrorSeverity severity) noexcept {
  switch (severity) {
    case ErrorSeverity::Info: return "info";
    case ErrorSeverity::Warning: return "warning";
    case ErrorSeverity::Error: return "error";
    case ErrorSeverity::Fatal: return "fatal";
  }
  return "error";
}

std::string_view severity_debug_name(ErrorSeverity severity) noexcept {
  switch (severity) {
    case ErrorSeverity::Info: return "Info";
    case ErrorSeverity::Warning: return "Warning";
    case ErrorSeverity::Error: return "Error";
    case ErrorSeverity::Fatal: return "Fatal";
  }
  return "Error";
}

std::string_view retryability_json_name(Retryability retryability) noexcept {
  switch (retryability) {
    case Retryability::NotRetryable: return "not_retryable";
    case Retryability::Retryable: return "retryable";
    case Retryability::RetryAfterUserAction: return "retry_after_user_action";
  }
  return "not_retryable";
}

std::string_view retryability_debug_name(Retryability retryability) noexcept {
  switch (retryability) {
    case Retryability::NotRetryable: return "NotRetryable";
    case Retryability::Retryable: return "Retryable";
    case Retryability::RetryAfterUserAction: return "RetryAfterUserAction";
  }
  return "NotRetryable";
}

AppError::AppError(const AppError& other)
    : code(other.code),
      severity(other.severity),
      message_key(other.message_key),
      message_args(clone(other.message_args)),
      context(clone(other.context)),
      source_chain(clone(other.source_chain)),
      retryability(other.retryability),
      recovery_actions(clone(other.recovery_actions)) {}

AppError& AppError::operator=(const AppError& other) {
  if (this != &other) *this = AppError(other);
  return *this;
}

AppError AppError::make(std::string_view code, std::string_view message_key) {
  AppError error;
  error.code = ErrorCode{std::string(code)};
  error.message_key = std::string(message_key);
  return error;
}

AppError AppError::from_error(std::string_view code, std::string_view message_key, const GeneralError& cause) {
  AppError error = make(code, message_key);
  *error.source_chain = cause.chain();
  return error;
}

AppError AppError::with_context(std::string_view key, std::string_view value) && {
  return std::move(*this).with_context(key, std::string(value));
}

AppError AppError::with_context(std::string_view key, std::string&& value) && {
  (*context).insert_or_assign(std::string(key), std::move(value));
  return std::move(*this);
}

AppError AppError::with_recovery_action(std::string_view id) && {
  recovery_actions->push_back(RecoveryActionId{std::string(id)});
  return std::move(*this);
}

std::string AppError::display_text() const {
  std::string out = code.value;
  out += ": ";
  out += source_chain->empty() ? message_key : source_chain->front();
  return out;
}

std::string_view AppError::context_value(std::string_view key) const noexcept {
  const auto it = context->find(key);
  return it == context->end() ? std::string_view{} : std::string_view(it->second);
}

std::string AppError::debug_text(bool alternate) const {
  DebugPrinter p(alternate);
  static constexpr std::string_view kFields[] = {"code",         "severity",     "message_key",
                                                 "message_args", "context",      "source_chain",
                                                 "retryability", "recovery_actions"};
  p.structure("AppError", std::size(kFields), [&](std::size_t i) {
    p.raw(kFields[i]);
    p.raw(": ");
    switch (i) {
      case 0: p.tuple("ErrorCode", [&] { p.quoted(code.value); }); break;
      case 1: p.raw(severity_debug_name(severity)); break;
      case 2: p.quoted(message_key); break;
      case 3: p.text_map(*message_args); break;
      case 4: p.text_map(*context); break;
      case 5:
        p.group('[', ']', source_chain->size(), [&](std::size_t k) { p.quoted((*source_chain)[k]); });
        break;
      case 6: p.raw(retryability_debug_name(retryability)); break;
      case 7:
        p.group('[', ']', recovery_actions->size(), [&](std::size_t k) {
          p.tuple("RecoveryActionId", [&] { p.quoted((*recovery_actions)[k].value); });
        });
        break;
    }
  });
  return std::move(p).take();
}

bool operator==(const AppError& a, const AppError& b) {
  return a.code == b.code && a.severity == b.severity && a.message_key == b.message_key &&
         *a.message_args == *b.message_args && *a.context == *b.context && *a.source_chain == *b.source_chain &&
         a.retryability == b.retryability && *a.recovery_actions == *b.recovery_actions;
}

nlohmann::json app_error_to_json(const AppError& error) {
  nlohmann::json out = nlohmann::json::object();
  out["code"] = error.code.value;
  out["severity"] = std::string(severity_json_name(error.severity));
  out["message_key"] = error.message_key;
  auto map_json = [](const TextMap& map) {
    nlohmann::json o = nlohmann::json::object();
    for (const auto& [k, v] : map) o[k] = v;
    return o;
  };
  out["message_args"] = map_json(*error.message_args);
  out["context"] = map_json(*error.context);
  out["source_chain"] = nlohmann::json::array();
  for (const auto& s : *error.source_chain) out["source_chain"].push_back(s);
  out["retryability"] = std::string(retryability_json_name(error.retryability));
  out["recovery_actions"] = nlohmann::json::array();
  for (const auto& a : *error.recovery_actions) out["recovery_actions"].push_back(a.value);
  return out;
}

}  // namespace quorble::api::diagnostics
