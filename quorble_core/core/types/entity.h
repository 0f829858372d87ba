#pragma once

// The identity of a layer. `EntityId` is the key under which a composition's
// entity store keeps the layer and under which component stacks, metadata,
// caches, render nodes and undo commands refer to it while the composition is
// open; it means nothing outside that composition or after the program ends.
// `Entity` is the stored record: the layer's name and the persistent identity
// that the project file records, so a layer keeps it across saves.

#include <cstdint>
#include <functional>
#include <string>

#include <tl/expected.hpp>

#include "core/base/slot_key.h"

namespace quorble::core {

class SipHasher13;

// Generational key: index of the store slot and its version (odd while the
// slot is occupied, advanced on removal and on reuse, never 0). Index
// 4294967295 is the null key. Ordered by index, then version.
struct EntityId {
  SlotKey key;

  constexpr EntityId() noexcept = default;
  constexpr EntityId(std::uint32_t index, std::uint32_t version) noexcept
      : key{index, version} {}
  constexpr explicit EntityId(SlotKey k) noexcept : key(k) {}

  static constexpr EntityId null() noexcept { return EntityId{}; }
  constexpr bool is_null() const noexcept { return key.is_null(); }
  constexpr std::uint32_t index() const noexcept { return key.index; }
  constexpr std::uint32_t version() const noexcept { return key.version; }

  // Both fields, index first, little-endian.
  void hash_into(SipHasher13& hasher) const noexcept;

  // "EntityId(3v1)", or "EntityId(null)". For logs; nothing parses it.
  std::string to_string() const;

  constexpr bool operator==(const EntityId&) const noexcept = default;
  constexpr auto operator<=>(const EntityId&) const noexcept = default;
};

struct EntityError {
  std::string message;
};

struct Entity {
  std::string name;
  // Random version-4 UUID, lower-case hyphenated (36 characters).
  std::string persistent_id;

  // A record with `name` as given (any text, the empty one included) and a
  // fresh persistent id. Fails when the name is not valid UTF-8 (a project
  // file could not hold it) or the system's random source cannot deliver; a
  // layer identity is never made from a weaker generator.
  static tl::expected<Entity, EntityError> create(std::string name);

  bool operator==(const Entity&) const = default;
};

}  // namespace quorble::core

template <>
struct std::hash<quorble::core::EntityId> {
  std::size_t operator()(quorble::core::EntityId id) const noexcept {
    return (static_cast<std::size_t>(id.index()) << 32) ^ id.version();
  }
};
