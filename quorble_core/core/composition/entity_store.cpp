#include "core/composition/entity_store.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace quorble::core {

// Slot 0 stays vacant with version 0 and is never on the free list.
EntityStore::EntityStore() { slots_.push_back(Slot{0, std::nullopt, 0}); }

EntityId EntityStore::insert_entity(Entity entity) {
  if (!free_.empty()) {
    const std::uint32_t index = free_.back();
    free_.pop_back();
    Slot& slot = slots_[index];
    ++slot.version;  // even (vacant) -> odd (occupied)
    slot.peak = slot.version;
    slot.entity = std::move(entity);
    ++size_;
    return EntityId(index, slot.version);
  }
  // Index 4294967295 is the null key, so that many slots is the limit.
  if (slots_.size() >= SlotKey::kNullIndex) return EntityId::null();
  slots_.push_back(Slot{1, std::move(entity), 1});
  ++size_;
  return EntityId(static_cast<std::uint32_t>(slots_.size() - 1), 1);
}

std::optional<Entity> EntityStore::remove_entity(EntityId id) {
  Entity* stored = find(id);
  if (stored == nullptr) return std::nullopt;
  Slot& slot = slots_[id.index()];
  std::optional<Entity> removed = std::move(slot.entity);
  slot.entity.reset();
  --size_;
  // A slot whose version cannot advance twice more without wrapping to 0
  // (and so naming old keys again) is retired instead of reused.
  if (slot.peak < std::numeric_limits<std::uint32_t>::max()) {
    slot.version = slot.peak + 1;  // odd -> even, above every issued key
    free_.push_back(id.index());
  } else {
    slot.version = slot.peak;
  }
  return removed;
}

bool EntityStore::restore_entity(EntityId id, Entity entity) {
  if (id.is_null() || id.index() == 0 || id.index() >= slots_.size()) return false;
  Slot& slot = slots_[id.index()];
  if (slot.entity || id.version() % 2 == 0 || id.version() > slot.peak) return false;
  const auto it = std::find(free_.begin(), free_.end(), id.index());
  if (it != free_.end()) free_.erase(it);
  slot.version = id.version();
  slot.entity = std::move(entity);
  ++size_;
  return true;
}

const Entity* EntityStore::get(EntityId id) const {
  if (id.is_null() || id.index() >= slots_.size()) return nullptr;
  const Slot& slot = slots_[id.index()];
  if (slot.version != id.version() || !slot.entity) return nullptr;
  return &*slot.entity;
}

Entity* EntityStore::find(EntityId id) { return const_cast<Entity*>(std::as_const(*this).get(id)); }

void EntityStore::set_persistent_id(EntityId id, std::string persistent_id) {
  if (Entity* entity = find(id)) entity->persistent_id = std::move(persistent_id);
}

}  // namespace quorble::core
