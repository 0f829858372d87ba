#include "core/property/id.h"

#include "core/base/hash.h"

namespace quorble::core {

PropertyId PropertyId::from_str(std::string_view text) noexcept {
  Hasher hasher;
  hasher.write_str(text);
  return PropertyId{hasher.finish()};
}

void PropertyId::hash_into(SipHasher13& hasher) const noexcept { hasher.write_u64(value); }

}  // namespace quorble::core
