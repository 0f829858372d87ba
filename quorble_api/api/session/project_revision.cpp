#include "api/session/project_revision.h"

#include <algorithm>
#include <vector>

#include "api/project/composition_records.h"
#include "api/session/project_item.h"
#include "core/base/hash.h"
#include "core/composition/composition.h"

namespace quorble::api::session {

// Every saved part of the project in a fixed order: the compositions'
// compact records by ascending id, the folders and placements by id, the
// folder counter and the asset records by id. Which composition was open
// last, and when, is left out, as saved files leave it out of theirs.
tl::expected<std::uint64_t, diagnostics::GeneralError> project_revision(const core::Project& project) {
  core::SipHasher13 h;
  std::vector<std::uint32_t> ids;
  ids.reserve(project.compositions.size());
  for (const auto& [id, composition] : project.compositions) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  h.write_len(ids.size());
  for (const std::uint32_t id : ids) {
    auto text = project::serialize_composition_content(project.compositions.at(id));
    if (!text) return tl::unexpected(diagnostics::GeneralError(text.error()));
    h.write_u32(id);
    h.write_str(*text);
  }

  std::vector<const core::ProjectDirectory*> folders;
  for (const auto& [id, directory] : project.directories) folders.push_back(&directory);
  std::sort(folders.begin(), folders.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
  h.write_len(folders.size());
  for (const core::ProjectDirectory* folder : folders) {
    h.write_u64(folder->id);
    h.write_str(folder->name);
    h.write_u64(folder->parent_id ? 1 : 0);
    h.write_u64(folder->parent_id.value_or(0));
  }
  std::vector<std::pair<core::ProjectItemRef, std::uint64_t>> placements(project.item_directory_assignments.begin(),
                                                                          project.item_directory_assignments.end());
  std::sort(placements.begin(), placements.end(),
            [](const auto& a, const auto& b) { return ProjectItemLess{}(a.first, b.first); });
  h.write_len(placements.size());
  for (const auto& [item, folder] : placements) {
    h.write_u64(static_cast<std::uint64_t>(item.kind));
    h.write_u64(item.id);
    h.write_u64(folder);
  }
  h.write_u64(project.next_directory_id);

  const std::vector<core::ProjectAsset> assets = project.assets->all_assets_sorted();
  h.write_u64(project.assets->next_id());
  h.write_len(assets.size());
  for (const core::ProjectAsset& asset : assets) {
    h.write_u64(asset.id);
    h.write_str(asset.name);
    h.write_u64(asset.file_path ? 1 : 0);
    h.write_str(asset.file_path.value_or(""));
    h.write_u8(static_cast<std::uint8_t>(asset.asset_type));
    h.write_u64(asset.version);
  }
  return h.finish();
}

}  // namespace quorble::api::session
