#include "editor_state/recent_projects.h"

#include <algorithm>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "api/storage/settings_stores.h"
#include "core/base/json_write.h"
#include "core/base/log_target.h"
#include "editor_state/path_components.h"

namespace quorble::api::storage {

using editor_state::RecentProjects;

namespace {
constexpr core::JsonFieldSpec kRecentProjectsFields[] = {{"paths", false}};
}

template <>
struct JsonStoreCodec<RecentProjects> {
  static void write(core::JsonWriter& w, const RecentProjects& recent) {
    w.begin_object();
    w.key("paths");
    w.begin_array();
    // Bytes that are not UTF-8 make the store refuse the save.
    for (const auto& path : recent.paths) w.string(path.native());
    w.end_array();
    w.end_object();
  }

  static core::JsonResult<RecentProjects> read(const core::Json& v) {
    RecentProjects recent;
    auto read = core::read_json_record(v, "RecentProjects", kRecentProjectsFields,
                                       [&](std::size_t, const core::Json& value) -> core::JsonResult<void> {
                                         return core::read_json_sequence(
                                             value, [&](std::size_t, const core::Json& element) -> core::JsonResult<void> {
                                               auto text = core::read_json_string(element);
                                               if (!text) return tl::unexpected(std::move(text.error()));
                                               recent.paths.emplace_back(std::move(*text));
                                               return {};
                                             });
                                       });
    if (!read) return tl::unexpected(std::move(read.error()));
    return recent;
  }
};

}  // namespace quorble::api::storage

namespace quorble::editor_state {

namespace storage = api::storage;
using std::filesystem::path;

namespace {

constexpr const char* kRecentProjectsLogTarget = "quorble_ui::api::recent_projects";

storage::AtomicJsonStore<RecentProjects> recent_store(const storage::AppPaths& paths) {
  return storage::settings_store<RecentProjects>(storage::SettingsFile::RecentProjects, paths);
}

bool same_list(const std::vector<path>& a, const std::vector<path>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const path& x, const path& y) { return same_path(x, y); });
}

}  // namespace

void clean_paths(std::vector<path>& paths) {
  std::vector<path> kept;
  kept.reserve(std::min(paths.size(), kMaxRecentProjects));
  for (path& p : paths) {
    if (kept.size() == kMaxRecentProjects) break;
    if (!path_exists(p)) continue;
    if (std::any_of(kept.begin(), kept.end(), [&](const path& k) { return same_path(k, p); })) continue;
    kept.push_back(std::move(p));
  }
  paths = std::move(kept);
}

std::vector<path> load_recent_projects(const storage::AppPaths& paths) {
  const auto store = recent_store(paths);
  auto loaded = store.load_or_default();
  if (loaded.warning) {
    core::target_logger(kRecentProjectsLogTarget)->warn("Failed to load recent projects: {}", loaded.warning->display_text());
  }
  std::vector<path> list = std::move(loaded.value.paths);
  const std::vector<path> as_loaded = list;
  clean_paths(list);
  if (!same_list(list, as_loaded)) {
    if (auto saved = store.save(RecentProjects{list}); !saved) {
      core::target_logger(kRecentProjectsLogTarget)->warn("Failed to clean recent projects: {}", saved.error().display_text());
    }
  }
  return list;
}

tl::expected<std::vector<path>, api::diagnostics::AppError> record_recent_project(const path& recorded,
                                                                                   const storage::AppPaths& paths) {
  const auto store = recent_store(paths);
  std::vector<path> list = store.load_or_default().value.paths;
  clean_paths(list);
  std::erase_if(list, [&](const path& p) { return same_path(p, recorded); });
  list.insert(list.begin(), recorded);
  if (list.size() > kMaxRecentProjects) list.resize(kMaxRecentProjects);
  if (auto saved = store.save(RecentProjects{list}); !saved) return tl::unexpected(std::move(saved.error()));
  return list;
}

tl::expected<void, api::diagnostics::AppError> clear_recent_projects(const storage::AppPaths& paths) {
  return recent_store(paths).save(RecentProjects{});
}

}  // namespace quorble::editor_state
