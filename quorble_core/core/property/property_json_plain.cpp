// The property JSON readers and writers for the plain values.

#include <cstdint>
#include <string>

#include "core/property/property_json_impl.h"
#include "core/types/plain_values.h"

namespace quorble::core {

QUORBLE_PROPERTY_JSON_TREE(float)
QUORBLE_PROPERTY_JSON_TREE(std::uint32_t)
QUORBLE_PROPERTY_JSON_TREE(bool)
QUORBLE_PROPERTY_JSON_TREE(std::string)
QUORBLE_PROPERTY_JSON_TREE(Vec2)
QUORBLE_PROPERTY_JSON_TREE(Vec3)

QUORBLE_PROPERTY_JSON_TEXT(float)
QUORBLE_PROPERTY_JSON_TEXT(std::uint32_t)
QUORBLE_PROPERTY_JSON_TEXT(bool)
QUORBLE_PROPERTY_JSON_TEXT(std::string)
QUORBLE_PROPERTY_JSON_TEXT(Vec2)
QUORBLE_PROPERTY_JSON_TEXT(Vec3)

}  // namespace quorble::core
