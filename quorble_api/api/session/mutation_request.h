#pragma once

// A project-level change, named as data: compositions, folders, mixed
// selections of project entries and media assets. Front ends build one and
// hand it to the document session, which previews it, asks for a
// confirmation when needed, applies it to a copy of the project and records
// it as one undo step. Edits inside a composition are commands, not these.
//
// Each kind lists its fields once (`visit_fields`, in fingerprint order);
// the fingerprint is derived from that list by field type.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/session/project_item.h"
#include "core/composition/composition.h"
#include "core/types/entity.h"

namespace quorble::api::session {

// What a relink accepts: a file with the recorded content fingerprint only,
// or (after the user agreed) a file that differs.
enum class RelinkPolicy : std::uint8_t { RequireMatch = 0, AcceptChanged = 1 };

namespace mutation {

struct CreateComposition {
  std::string name;
  core::CompositionConfig settings;
  std::optional<std::uint64_t> directory;
  template <class Self, class F>
  static void visit_fields(Self& r, F&& f) {
    f(r.name), f(r.settings), f(r.directory);
  }
};

struct RenameComposition {
  std::uint32_t composition_id = 0;
  std::string name;
  template <class Self, class F>
  static void visit_fields(Self& r, F&& f) {
    f(r.composition_id), f(r.name);
  }
};

struct DuplicateComposition {
  std::uint32_t composition_id = 0;
  template <class Self, class F>
  static void visit_fields(Self& r, F&& f) {
    f(r.composition_id);
  }
};

struct DeleteComposition {
  std::uint32_t composition_id = 0;
  template <class Self, class F>
  static void visit_fields(Self& r, F&& f) {
    f(r.composition_id);
  }
};

struct PrecomposeLayers {
  // The composition that holds the layers.
  std::uint32_t composition_id = 0;
  std::vector<core::EntityId> layers;
  // The new composition's name.
  std::string name;
  template <class Self, class F>
  static void visit_fields(Self& r, F&& f) {
    f(r.composition_id), f(r.layers), f(r.name);
  }
};

struct CreateDirectory {
  std::string name;
  // Absent: the project root.
  std::optional<std::uint64_t> parent;
  template <class Self, class F>
  static void visit_fields(Self& r, F&& f) {
    f(r.name), f(r.parent);
  }
};

struct RenameDirectory {
  std::uint64_t directory_id = 0;
  std::string name;
  template <class Self, class F>
  static void visit_fields(Self& r, F&& f) {
    f(r.directory_id), f(r.name);
  }
};

struct MoveDirectory {
  std::uint64_t directory_id = 0;
  std::optional<std::uint64_t> parent;
  template <class Self, class F>
  static void visit_fields(Self& r, F&& f) {
    f(r.directory_id), f(r.parent);
  }
};

struct DeleteDirectory {
  std::uint64_t directory_id = 0;
  template <class Self, class F>
  static void visit_fields(Self& r, F&& f) {
    f(r.directory_id);
  }
};

struct DeleteEntries {
  std::vector<std::uint64_t> directories;
  std::vector<core::ProjectItemRef> items;
  template <class Self, class F>
  static void visit_fields(Self& r, F&& f) {
    f(r.directories), f(r.items);
  }
};

struct MoveProjectEntries {
  std::vector<std::uint64_t> directories;
  std::vector<core::ProjectItemRef> items;
  // Absent: the project root.
  std::optional<std::uint64_t> target;
  template <class Self, class F>
  static void visit_fields(Self& r, F&& f) {
    f(r.directories), f(r.items), f(r.target);
  }
};

struct ImportAsset {
  std::filesystem::path path;
  // Seconds, when the caller already knows the audio file's duration.
  std::optional<double> audio_duration;
  std::optional<std::uint64_t> directory;
  template <class Self, class F>
  static void visit_fields(Self& r, F&& f) {
    f(r.path), f(r.audio_duration), f(r.directory);
  }
};

struct RenameAsset {
  std::uint64_t asset_id = 0;
  std::string name;
  template <class Self, class F>
  static void visit_fields(Self& r, F&& f) {
    f(r.asset_id), f(r.name);
  }
};

struct RemoveAsset {
  std::uint64_t asset_id = 0;
  template <class Self, class F>
  static void visit_fields(Self& r, F&& f) {
    f(r.asset_id);
  }
};

struct RelinkAsset {
  std::uint64_t asset_id = 0;
  std::filesystem::path path;
  std::optional<double> audio_duration;
  RelinkPolicy policy = RelinkPolicy::RequireMatch;
  template <class Self, class F>
  static void visit_fields(Self& r, F&& f) {
    f(r.asset_id), f(r.path), f(r.audio_duration), f(r.policy);
  }
};

}  // namespace mutation

// The kind index is the alternative's position: it is stored in previews,
// picks the history label and starts the fingerprint.
using ProjectMutationKind =
    std::variant<mutation::CreateComposition, mutation::RenameComposition, mutation::DuplicateComposition,
                 mutation::DeleteComposition, mutation::PrecomposeLayers, mutation::CreateDirectory,
                 mutation::RenameDirectory, mutation::MoveDirectory, mutation::DeleteDirectory,
                 mutation::DeleteEntries, mutation::MoveProjectEntries, mutation::ImportAsset,
                 mutation::RenameAsset, mutation::RemoveAsset, mutation::RelinkAsset>;

struct ProjectMutationRequest {
  ProjectMutationKind kind;

  template <class K>
    requires std::is_constructible_v<ProjectMutationKind, K&&>
  ProjectMutationRequest(K&& k) : kind(std::forward<K>(k)) {}  // NOLINT: a request is its kind

  std::uint8_t kind_index() const noexcept { return static_cast<std::uint8_t>(kind.index()); }
  template <class K>
  const K* get_if() const noexcept {
    return std::get_if<K>(&kind);
  }

  // SipHash-1-3 (zero keys) over the kind index and the kind's fields in
  // list order: the identity a pending confirmation is bound to. Names are
  // taken as given (untrimmed); list order matters.
  std::uint64_t fingerprint() const;
};

// The translation key of the undo entry a request records.
std::string_view history_label(const ProjectMutationRequest& request) noexcept;

}  // namespace quorble::api::session
