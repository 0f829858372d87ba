#include "core/types/entity.h"

#include "core/base/hash.h"
#include "core/base/text.h"
#include "core/base/uuid.h"

namespace quorble::core {

void EntityId::hash_into(SipHasher13& hasher) const noexcept {
  hasher.write_u32(key.index);
  hasher.write_u32(key.version);
}

std::string EntityId::to_string() const { return slot_key_text(key, "EntityId"); }

tl::expected<Entity, EntityError> Entity::create(std::string name) {
  if (!is_valid_utf8(name)) return tl::make_unexpected(EntityError{"layer name is not valid UTF-8"});
  auto uuid = generate_uuid_v4();
  if (!uuid) {
    return tl::make_unexpected(
        EntityError{"cannot create a layer identity: " + uuid.error().message});
  }
  return Entity{std::move(name), uuid->to_string()};
}

}  // namespace quorble::core
