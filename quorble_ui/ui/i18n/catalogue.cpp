#include "ui/i18n/catalogue.h"

#include "ui/i18n/catalogue_data.h"

namespace quorble::ui::i18n {

namespace {

std::string_view column_text(const detail::CatalogueSlot& slot, int column) noexcept {
  return {detail::kCatalogueText + slot.offset[column], slot.length[column]};
}

}  // namespace

std::optional<std::string_view> CatalogueTable::get_hashed(std::string_view key, std::uint64_t hash) const noexcept {
  const std::uint32_t rows = detail::kCatalogueRowCount;
  if (rows == 0) return std::nullopt;
  const std::uint32_t seed = detail::kCatalogueSeeds[catalogue_bucket(hash, detail::kCatalogueBucketCount)];
  const detail::CatalogueSlot& slot = detail::kCatalogueSlots[catalogue_slot(hash, seed, rows)];
  if (column_text(slot, 0) != key) return std::nullopt;
  return column_text(slot, static_cast<int>(column_));
}

std::size_t catalogue_row_count() noexcept { return detail::kCatalogueRowCount; }

CatalogueRow catalogue_row(std::size_t index) noexcept {
  const detail::CatalogueSlot& slot = detail::kCatalogueSlots[index];
  return {column_text(slot, 0), column_text(slot, 1), column_text(slot, 2)};
}

}  // namespace quorble::ui::i18n
