#include "api/diagnostics/redaction.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

namespace quorble::api::diagnostics {
namespace {

using nlohmann::json;

TEST(RedactionTest, HashPathIsASha256Prefix) {
  // SHA-256 of zero bytes begins e3b0c44298fc.
  EXPECT_EQ(hash_path(""), "path#e3b0c44298fc");
  // SHA-256("abc") begins ba7816bf8f01.
  EXPECT_EQ(hash_path("abc"), "path#ba7816bf8f01");
  EXPECT_EQ(hash_path("/Users/ann/x").size(), 17u);
  EXPECT_EQ(hash_path("/a"), hash_path("/a"));
}

TEST(RedactionTest, SecretsWordByWord) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"alpha password=hunter2 omega", "alpha password=[REDACTED] omega"},
      {"Password=x TOKEN=y", "Password=[REDACTED] TOKEN=[REDACTED]"},
      {"token=a;password=b", "token=[REDACTED];password=[REDACTED]"},
      {"api_key=abc&user=me", "api_key=[REDACTED]"},
      {"secret=", "secret=[REDACTED]"},
      {"url?apikey=k,next", "url?apikey=[REDACTED],next"},
      {"authorization=\"bearer\"", "authorization=[REDACTED]\"bearer\""},
      {"a  \tb\n\nc", "a  \tb\n\nc"},
      {"no secrets here", "no secrets here"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(redact_text(c.in), c.out) << c.in;
}

TEST(RedactionTest, EverythingFromTheFirstPathMarkerIsOneHash) {
  EXPECT_EQ(redact_text("open /Users/ann/film.quorble now"),
            "open " + hash_path("/Users/ann/film.quorble now") + " [PATH_REMAINDER_REDACTED]");
  EXPECT_EQ(redact_text("x /private/var/tmp/y"), "x " + hash_path("/private/var/tmp/y") + " [PATH_REMAINDER_REDACTED]");
  EXPECT_EQ(redact_text("lower /users/ann stays"), "lower /users/ann stays");
}

// No user path leaves in clear on Linux either.
TEST(RedactionTest, LinuxUserFoldersAreMarkers) {
  for (const char* path : {"/home/ann/a.json", "/root/a.json", "/media/usb/a.mov", "/mnt/share/a.mov",
                           "/run/user/1000/x.sock", "/tmp/quorble/x", "file:///srv/a"}) {
    const std::string text = std::string("at ") + path;
    EXPECT_EQ(redact_text(text), "at " + hash_path(path) + " [PATH_REMAINDER_REDACTED]") << path;
  }
}

TEST(RedactionTest, TheUsersOwnHomeIsAMarkerWhereverItLies) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || std::string_view(home).size() <= 1) GTEST_SKIP() << "no home folder";
  const std::string path = std::string(home) + "/projects/film.quorble";
  const std::string redacted = redact_text("saved " + path);
  EXPECT_EQ(redacted.find(path), std::string::npos) << redacted;
  EXPECT_NE(redacted.find("[PATH_REMAINDER_REDACTED]"), std::string::npos);
}

TEST(RedactionTest, SecretsGoBeforePathsAreHashed) {
  EXPECT_EQ(redact_text("token=abc /tmp/x"), "token=[REDACTED] " + hash_path("/tmp/x") + " [PATH_REMAINDER_REDACTED]");
}

TEST(RedactionTest, JsonValuesByMemberName) {
  const json in = {
      {"path", "/Users/ann/a.json"},
      {"file_count", 3},
      {"api_key", {{"nested", 1}}},
      {"note", "token=abc"},
      {"access_token", nullptr},
      {"profile", "anything"},
      {"recent_files", json::array({"/a", "/b"})},
      {"plain", json::array({"password=x", 4, true})},
      {"Name", "kept"},
  };
  const json out = redact_value(in);
  EXPECT_EQ(out["path"], hash_path("/Users/ann/a.json"));
  EXPECT_EQ(out["file_count"], "[REDACTED]");
  EXPECT_EQ(out["api_key"], "[REDACTED]");
  EXPECT_EQ(out["note"], "token=[REDACTED]");
  EXPECT_EQ(out["access_token"], "[REDACTED]");
  EXPECT_EQ(out["profile"], hash_path("anything"));
  EXPECT_EQ(out["recent_files"], "[REDACTED]");
  EXPECT_EQ(out["plain"], json::array({"password=[REDACTED]", 4, true}));
  EXPECT_EQ(out["Name"], "kept");
  EXPECT_EQ(redact_value(json("password=x")), "password=[REDACTED]");
  EXPECT_EQ(redact_value(json(5)), 5);
}

TEST(RedactionTest, DeepNestingIsDroppedNotWalked) {
  json deep = "password=x";
  for (int i = 0; i < 200; ++i) deep = json::array({deep});
  const json out = redact_value(deep);
  const json* at = &out;
  int depth = 0;
  while (at->is_array()) {
    at = &(*at)[0];
    ++depth;
  }
  EXPECT_EQ(*at, "[REDACTED]");
  EXPECT_EQ(depth, 128);
}

}  // namespace
}  // namespace quorble::api::diagnostics
