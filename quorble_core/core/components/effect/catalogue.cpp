// The static catalogue of the 86 effect kinds, in kind order.

#include <array>

#include "core/components/effect/effect.h"

namespace quorble::core {

namespace {

inline constexpr std::array<std::string_view, kEffectKindCount> kTypeNames{
#include "core/components/effect/catalogue_names.inc"
};

template <std::size_t I>
constexpr std::span<const std::string_view> names_of() {
  return std::span<const std::string_view>(&kTypeNames[I], 1);
}

constexpr std::array<EffectStaticData, kEffectKindCount> kCatalogue{{
#include "core/components/effect/catalogue_table.inc"
}};

static_assert(kCatalogue[26].type_name == kTransformEffectTypeName);

}  // namespace

const EffectStaticData& effect_static_data(EffectKind kind) noexcept {
  return kCatalogue[static_cast<std::size_t>(kind)];
}

std::span<const EffectStaticData> effect_catalogue() noexcept { return kCatalogue; }

std::optional<EffectKind> find_effect_kind(std::string_view name) noexcept {
  // 172 distinct strings; a linear scan costs less than building an index
  // for the few lookups a session makes (menus, stored tags, scripts).
  for (std::size_t i = 0; i < kCatalogue.size(); ++i) {
    if (kCatalogue[i].id == name || kCatalogue[i].type_name == name) {
      return static_cast<EffectKind>(i);
    }
  }
  return std::nullopt;
}

}  // namespace quorble::core
