#pragma once

// What goes into a diagnostics bundle is first stripped of secrets and of
// filesystem paths: secrets become "[REDACTED]", paths a short stable hash
// ("path#" and twelve hex digits of their SHA-256), so two mentions of one
// path still match without revealing user or volume names.
//
// Path markers in text: "/Users/", "/Volumes/", "/private/", "/tmp/",
// "file://", the Linux user folders "/home/", "/root/", "/media/", "/mnt/",
// "/run/user/", and this user's own home folder. Everything from the first
// marker to the end of the text is replaced by one hash.
//
// Pure functions of their input, safe from any thread.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quorble::api::diagnostics {

// "path#" followed by the first 12 lower-case hex digits of the SHA-256 of
// the text's bytes.
std::string hash_path(std::string_view text);

// Secrets after "token=", "password=", "secret=", "authorization=",
// "api_key=", "apikey=" (any letter case) replaced word by word, then the
// text from the first path marker hashed and followed by
// " [PATH_REMAINDER_REDACTED]". White space is kept byte for byte.
std::string redact_text(std::string_view text);

// Members whose name contains a secret word ("token", "password", "secret",
// "authorization", "credential", "api_key", "apikey") become "[REDACTED]";
// members whose name contains a path word ("path", "file", "directory",
// "folder") become the path hash of their string, or "[REDACTED]" when not a
// string; every other string is redacted as text. `key` is the member name
// holding the value (absent for a root or an array element).
nlohmann::json redact_value(nlohmann::json value, std::optional<std::string_view> key = std::nullopt);

}  // namespace quorble::api::diagnostics
