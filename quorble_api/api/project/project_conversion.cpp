#include "api/project/project_conversion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "api/project/composition_records.h"
#include "api/session/project_references.h"

namespace quorble::api::project {

namespace {

using Kind = ProjectLoadErrorKind;

bool is_finite_non_negative(double t) { return std::isfinite(t) && t >= 0.0; }

bool item_exists(const core::Project& project, const core::ProjectItemRef& item) {
  if (item.kind == core::ProjectItemKind::Composition) {
    return item.id <= std::numeric_limits<std::uint32_t>::max() &&
           project.compositions.contains(static_cast<std::uint32_t>(item.id));
  }
  return project.assets->get_asset(item.id).has_value();
}

}  // namespace

nlohmann::json proxy_config_json(const core::ProxyConfig& config) {
  nlohmann::json out = nlohmann::json::object();
  out["enabled"] = config.enabled;
  out["resolution"] = std::string(core::proxy_resolution_name(config.resolution));
  return out;
}

core::JsonResult<core::ProxyConfig> read_proxy_config_json(const nlohmann::json& value) {
  static constexpr core::JsonFieldSpec kFields[] = {{"enabled", true, {}}, {"resolution", true, {}}};
  static constexpr std::string_view kResolutions[] = {"Original", "FullHD", "HalfHD", "QuarterHD", "LowRes"};
  core::ProxyConfig config;
  auto read = core::read_json_record(value, "ProxyConfig", kFields,
                                     [&](std::size_t field, const nlohmann::json& v) -> core::JsonResult<void> {
                                       if (field == 0) {
                                         auto enabled = core::read_json_bool(v);
                                         if (!enabled) return tl::unexpected(std::move(enabled.error()));
                                         config.enabled = *enabled;
                                         return {};
                                       }
                                       auto index = core::read_json_unit_enum(v, kResolutions);
                                       if (!index) return tl::unexpected(std::move(index.error()));
                                       config.resolution = static_cast<core::ProxyResolution>(*index);
                                       return {};
                                     });
  if (!read) return tl::unexpected(std::move(read.error()));
  return config;
}

tl::expected<ProjectData, diagnostics::GeneralError> project_data(const core::Project& project) {
  return project_data(project, core::get_proxy_config());
}

namespace {

tl::expected<ProjectData, diagnostics::GeneralError> project_record(const core::Project& project,
                                                                    const core::ProxyConfig& proxy_config,
                                                                    bool live_components) {
  using diagnostics::GeneralError;
  if (project.compositions.empty()) return tl::unexpected(GeneralError("project must contain at least one composition"));
  ProjectData data;
  data.compositions.reserve(project.compositions.size());
  for (const auto& [id, composition] : project.compositions) {
    auto record = composition_data(composition, live_components);
    if (!record) return tl::unexpected(GeneralError(std::move(record.error())));
    data.compositions.push_back(std::move(*record));
  }
  std::ranges::stable_sort(data.compositions, {}, &CompositionData::id);

  std::uint32_t last_opened = data.compositions.front().id;
  if (project.last_opened_composition_id) last_opened = *project.last_opened_composition_id;
  if (!project.compositions.contains(last_opened))
    return tl::unexpected(GeneralError("last opened composition does not exist"));
  if (!is_finite_non_negative(project.last_opened_time))
    return tl::unexpected(GeneralError("last opened time must be a finite non-negative number"));
  data.last_opened_composition_id = last_opened;
  data.last_opened_time = project.last_opened_time;

  data.assets = project.assets->clone_for_persistence()->snapshot();
  data.proxy_config = proxy_config_json(proxy_config);

  data.directories.reserve(project.directories.size());
  for (const auto& [id, directory] : project.directories) data.directories.push_back(directory);
  std::ranges::stable_sort(data.directories, {}, &core::ProjectDirectory::id);

  for (const auto& [item, folder] : project.item_directory_assignments) {
    if (!project.directories.contains(folder) || !item_exists(project, item)) continue;
    data.item_directory_assignments.push_back({item, folder});
  }
  std::ranges::sort(data.item_directory_assignments, [](const auto& a, const auto& b) {
    return std::tuple(a.directory_id, a.item.kind, a.item.id) < std::tuple(b.directory_id, b.item.kind, b.item.id);
  });
  data.version = PROJECT_SCHEMA_VERSION;
  data.next_directory_id = project.next_directory_id;
  return data;
}

}  // namespace

tl::expected<ProjectData, diagnostics::GeneralError> project_data(const core::Project& project,
                                                                  const core::ProxyConfig& proxy_config) {
  return project_record(project, proxy_config, false);
}

tl::expected<ProjectData, diagnostics::GeneralError> project_data_for_writing(const core::Project& project) {
  return project_record(project, core::get_proxy_config(), true);
}

tl::expected<std::string, diagnostics::GeneralError> serialize_project(const core::Project& project) {
  auto data = project_data_for_writing(project);
  if (!data) return tl::unexpected(std::move(data.error()));
  auto text = write_project_document(*data);
  if (!text) return tl::unexpected(diagnostics::GeneralError(std::move(text.error())));
  return std::move(*text);
}

tl::expected<core::Project, ProjectLoadError> project_from_data(ProjectData data, const std::filesystem::path& path) {
  const auto fail = [&](Kind kind, std::string message, std::string location) {
    return tl::unexpected(ProjectLoadError::make(kind, path, std::move(message), std::move(location)));
  };
  if (data.compositions.empty())
    return fail(Kind::Schema, "project must contain at least one composition", "$.compositions");
  if (!is_finite_non_negative(data.last_opened_time))
    return fail(Kind::Schema, "last opened time must be a finite non-negative number", "$.last_opened_time");

  core::Project project;
  project.assets = std::make_shared<core::ProjectAssetManager>(std::move(data.assets));

  for (std::size_t i = 0; i < data.directories.size(); ++i) {
    const core::ProjectDirectory& folder = data.directories[i];
    if (folder.id == 0 || project.directories.contains(folder.id))
      return fail(Kind::Reference, "invalid or duplicate project directory id", fmt::format("$.directories[{}].id", i));
    if (folder.parent_id == folder.id)
      return fail(Kind::Reference, "project directory cannot be its own parent",
                  fmt::format("$.directories[{}].parent_id", i));
    project.directories.emplace(folder.id, folder);
  }
  for (const auto& [id, folder] : project.directories) {
    if (!folder.parent_id) continue;
    if (!project.directories.contains(*folder.parent_id))
      return fail(Kind::Reference, "project directory parent does not exist", "$.directories[*].parent_id");
    std::unordered_set<std::uint64_t> visited;
    std::optional<std::uint64_t> current = folder.parent_id;
    while (current) {
      const auto it = project.directories.find(*current);
      if (it == project.directories.end()) break;
      if (!visited.insert(*current).second)
        return fail(Kind::Reference, "project directory hierarchy contains a cycle", "$.directories[*].parent_id");
      current = it->second.parent_id;
    }
  }
  std::uint64_t next_directory = std::max<std::uint64_t>(data.next_directory_id, 1);
  for (const auto& [id, folder] : project.directories) {
    const std::uint64_t above = id == std::numeric_limits<std::uint64_t>::max() ? id : id + 1;
    next_directory = std::max(next_directory, above);
  }
  project.next_directory_id = next_directory;

  for (std::size_t ci = 0; ci < data.compositions.size(); ++ci) {
    auto composition = composition_from_data(std::move(data.compositions[ci]), ci, path);
    if (!composition) return tl::unexpected(std::move(composition.error()));
    if (auto inserted = project.insert_composition(std::move(*composition)); !inserted)
      return fail(Kind::Reference, std::move(inserted.error().message), fmt::format("$.compositions[{}].id", ci));
  }

  for (std::size_t i = 0; i < data.item_directory_assignments.size(); ++i) {
    const auto& [item, folder] = data.item_directory_assignments[i];
    if (!project.directories.contains(folder))
      return fail(Kind::Reference, "project item references missing directory",
                  fmt::format("$.item_directory_assignments[{}].directory_id", i));
    if (!item_exists(project, item))
      return fail(Kind::Reference, "project item directory assignment references missing item",
                  fmt::format("$.item_directory_assignments[{}].item", i));
    if (!project.item_directory_assignments.emplace(item, folder).second)
      return fail(Kind::Reference, "duplicate project item directory assignment",
                  fmt::format("$.item_directory_assignments[{}]", i));
  }

  if (data.last_opened_composition_id) {
    if (!project.compositions.contains(*data.last_opened_composition_id))
      return fail(Kind::Reference,
                  fmt::format("last opened composition {} does not exist", *data.last_opened_composition_id),
                  "$.last_opened_composition_id");
    project.last_opened_composition_id = data.last_opened_composition_id;
  } else {
    std::uint32_t smallest = std::numeric_limits<std::uint32_t>::max();
    for (const auto& [id, composition] : project.compositions) smallest = std::min(smallest, id);
    project.last_opened_composition_id = smallest;
  }
  project.last_opened_time = data.last_opened_time;
  // A document can be consistent record by record and still describe a
  // project the editor must not open, such as compositions nesting each
  // other.
  if (auto valid = session::validate_project_invariants(project); !valid)
    return fail(Kind::Reference, valid.error().display_text(), "$");
  return project;
}

}  // namespace quorble::api::project
