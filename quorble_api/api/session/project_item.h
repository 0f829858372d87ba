#pragma once

// Reading and making project item references in one place, so the session
// code does not depend on how the model spells the two kinds.

#include <cstdint>
#include <optional>

#include "core/project/project.h"

namespace quorble::api::session {

std::optional<std::uint32_t> item_composition_id(const core::ProjectItemRef& item) noexcept;
std::optional<std::uint64_t> item_asset_id(const core::ProjectItemRef& item) noexcept;
core::ProjectItemRef composition_item(std::uint32_t id) noexcept;
core::ProjectItemRef asset_item(std::uint64_t id) noexcept;

// Assets first, then compositions; each by id.
struct ProjectItemLess {
  bool operator()(const core::ProjectItemRef& a, const core::ProjectItemRef& b) const noexcept;
};

}  // namespace quorble::api::session
