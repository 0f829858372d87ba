#pragma once

// A stand-in project file format for the recovery tests: a project document
// is {"version": V, "revision": R} plus optional padding.

#include <string>

#include <nlohmann/json.hpp>

#include "api/recovery/project_format.h"
#include "core/base/atomic_file.h"
#include "scratch_folder.h"

namespace quorble::api::test {

class FakeProjectFormat final : public recovery::ProjectFormat {
 public:
  tl::expected<recovery::ProjectInspection, recovery::ProjectLoadFailure> inspect_project(
      const std::filesystem::path& path) const override {
    auto doc = parse(path);
    if (!doc) return tl::unexpected(doc.error());
    return recovery::ProjectInspection{(*doc)["version"].get<std::uint32_t>(), std::nullopt};
  }
  tl::expected<std::uint64_t, recovery::ProjectLoadFailure> read_project_revision(
      const std::filesystem::path& path) const override {
    auto doc = parse(path);
    if (!doc) return tl::unexpected(doc.error());
    return (*doc)["revision"].get<std::uint64_t>();
  }

  static std::string document(std::uint64_t revision, std::uint32_t version = 7, std::size_t padding = 0) {
    nlohmann::json doc = {{"version", version}, {"revision", revision}, {"padding", std::string(padding, 'p')}};
    return doc.dump();
  }

 private:
  static tl::expected<nlohmann::json, recovery::ProjectLoadFailure> parse(const std::filesystem::path& path) {
    const std::string text = read_text(path);
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("version") || !doc.contains("revision")) {
      return tl::unexpected(recovery::ProjectLoadFailure{"not a project document", recovery::ProjectLoadErrorKind::Parse});
    }
    return doc;
  }
};

// Saves a fake project document atomically, as the project writer does.
struct FakeProjectSaver {
  std::string text;
  tl::expected<void, std::string> operator()(const std::string& path) const {
    if (auto r = core::atomic_write_file(path, text); !r) return tl::unexpected(r.error().io.text());
    return {};
  }
};

}  // namespace quorble::api::test
