#include "api/diagnostics/redaction.h"

#include <openssl/evp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <span>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/text.h"

namespace quorble::api::diagnostics {

namespace {

constexpr std::string_view kSecretMarkers[] = {"token=",         "password=", "secret=",
                                               "authorization=", "api_key=",  "apikey="};
constexpr std::string_view kSecretKeyWords[] = {"token",      "password", "secret", "authorization",
                                                "credential", "api_key",  "apikey"};
constexpr std::string_view kPathKeyWords[] = {"path", "file", "directory", "folder"};
constexpr std::string_view kRedacted = "[REDACTED]";
constexpr std::string_view kRemainder = " [PATH_REMAINDER_REDACTED]";

bool is_value_delimiter(char c) { return c == '"' || c == '\'' || c == ',' || c == ';'; }

// The markers that begin a path. Besides the macOS folders, the Linux folders
// that hold user data and this user's own home folder (wherever it lies), so
// no user's path leaves in clear.
const std::vector<std::string>& path_markers() {
  static const std::vector<std::string> markers = [] {
    std::vector<std::string> m = {"/Users/", "/Volumes/", "/private/", "/tmp/",      "file://",
                                  "/home/",  "/root/",    "/media/",   "/mnt/", "/run/user/"};
    auto add_home = [&](std::string home) {
      while (home.size() > 1 && home.back() == '/') home.pop_back();
      // A home of "/" (or a relative one) names no folder of its own.
      if (home.size() <= 1 || home.front() != '/') return;
      for (const auto& existing : m) {
        if (existing == home) return;
      }
      m.push_back(std::move(home));
    };
    if (const char* home = std::getenv("HOME")) add_home(home);
    std::array<char, 16384> buffer{};
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
      add_home(found->pw_dir);
    }
    return m;
  }();
  return markers;
}

bool redaction_contains_any(std::string_view lowered, std::span<const std::string_view> words) {
  for (std::string_view w : words) {
    if (lowered.find(w) != std::string_view::npos) return true;
  }
  return false;
}

// Replaces every marked secret value of one word.
void redact_word(std::string_view word, std::string& out) {
  const std::string lowered = core::ascii_lower(word);
  std::size_t cursor = 0;  // first byte of `word` not yet copied
  std::size_t search = 0;
  for (;;) {
    std::size_t best = std::string::npos;
    std::size_t best_len = 0;
    for (std::string_view marker : kSecretMarkers) {
      const std::size_t at = lowered.find(marker, search);
      if (at < best) {
        best = at;
        best_len = marker.size();
      }
    }
    if (best == std::string::npos) break;
    const std::size_t value_start = best + best_len;
    std::size_t value_end = value_start;
    while (value_end < word.size() && !is_value_delimiter(word[value_end])) ++value_end;
    out.append(word.substr(cursor, value_start - cursor));
    out += kRedacted;
    cursor = value_end;
    search = value_end;
  }
  out.append(word.substr(cursor));
}

std::string redact_secrets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t piece_start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto cp = core::decode_utf8(text, i);
    const std::size_t len = cp ? cp->length : 1;
    if (cp && core::is_unicode_white_space(cp->code_point)) {
      redact_word(text.substr(piece_start, i - piece_start), out);
      out.append(text.substr(i, len));
      piece_start = i + len;
    }
    i += len;
  }
  redact_word(text.substr(piece_start), out);
  return out;
}

}  // namespace

std::string hash_path(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "path#";
  for (int i = 0; i < 6; ++i) {
    out.push_back(kHex[digest[static_cast<std::size_t>(i)] >> 4]);
    out.push_back(kHex[digest[static_cast<std::size_t>(i)] & 0xF]);
  }
  return out;
}

std::string redact_text(std::string_view text) {
  std::string out = redact_secrets(text);
  std::size_t first = std::string::npos;
  for (const std::string& marker : path_markers()) first = std::min(first, out.find(marker));
  if (first == std::string::npos) return out;
  std::string result = out.substr(0, first);
  result += hash_path(std::string_view(out).substr(first));
  result += kRemainder;
  return result;
}

namespace {

// Beyond the nesting every reader of ours accepts, a value is dropped whole
// rather than walked.
constexpr std::size_t kMaxRedactionDepth = 128;

nlohmann::json redact_nested(nlohmann::json value, std::optional<std::string_view> key, std::size_t depth) {
  if (key) {
    const std::string lowered = core::ascii_lower(*key);
    if (redaction_contains_any(lowered, kSecretKeyWords)) return std::string(kRedacted);
    if (redaction_contains_any(lowered, kPathKeyWords)) {
      if (value.is_string()) return hash_path(value.get_ref<const std::string&>());
      return std::string(kRedacted);
    }
  }
  if (value.is_string()) return redact_text(value.get_ref<const std::string&>());
  if ((value.is_array() || value.is_object()) && depth >= kMaxRedactionDepth) return std::string(kRedacted);
  if (value.is_array()) {
    for (auto& element : value) element = redact_nested(std::move(element), std::nullopt, depth + 1);
    return value;
  }
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      it.value() = redact_nested(std::move(it.value()), it.key(), depth + 1);
    }
    return value;
  }
  return value;
}

}  // namespace

nlohmann::json redact_value(nlohmann::json value, std::optional<std::string_view> key) {
  return redact_nested(std::move(value), key, 0);
}

}  // namespace quorble::api::diagnostics
