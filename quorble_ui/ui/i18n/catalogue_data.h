#pragma once

// The layout of the generated catalogue tables (see tools/catalogue_gen.cpp):
// one text blob holding every key, English text and Japanese text, each
// followed by a NUL, and a minimal perfect hash over the keys. Only the
// lookup in catalogue.cpp and the generated data file include this.

#include <cstdint>

namespace quorble::ui::i18n::detail {

// Columns of a row: 0 key, 1 English, 2 Japanese.
struct CatalogueSlot {
  std::uint32_t offset[3];
  std::uint16_t length[3];
};

extern const char kCatalogueText[];
// One slot per row; the slot of a key is catalogue_slot(hash, seed of its
// bucket, kCatalogueRowCount).
extern const CatalogueSlot kCatalogueSlots[];
extern const std::uint32_t kCatalogueSeeds[];
extern const std::uint32_t kCatalogueRowCount;
extern const std::uint32_t kCatalogueBucketCount;

}  // namespace quorble::ui::i18n::detail
