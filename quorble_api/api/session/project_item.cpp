#include "api/session/project_item.h"

namespace quorble::api::session {

std::optional<std::uint32_t> item_composition_id(const core::ProjectItemRef& item) noexcept {
  if (item.kind != core::ProjectItemKind::Composition) return std::nullopt;
  return static_cast<std::uint32_t>(item.id);
}

std::optional<std::uint64_t> item_asset_id(const core::ProjectItemRef& item) noexcept {
  if (item.kind != core::ProjectItemKind::Asset) return std::nullopt;
  return item.id;
}

core::ProjectItemRef composition_item(std::uint32_t id) noexcept {
  return core::ProjectItemRef::composition(id);
}

core::ProjectItemRef asset_item(std::uint64_t id) noexcept { return core::ProjectItemRef::asset(id); }

bool ProjectItemLess::operator()(const core::ProjectItemRef& a, const core::ProjectItemRef& b) const noexcept {
  if (a.kind != b.kind) return a.kind == core::ProjectItemKind::Asset;
  return a.id < b.id;
}

}  // namespace quorble::api::session
