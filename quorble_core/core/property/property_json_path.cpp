// The property JSON readers and writers for paths, path stacks and shape
// types.

#include "core/property/property_json_impl.h"
#include "core/types/path.h"
#include "core/types/path_json.h"
#include "core/types/shape_type.h"

namespace quorble::core {

template <>
struct ValueJson<Path> {
  static JsonResult<Path> read(const Json& v) { return path_from_json(v); }
  static JsonResult<Json> to_tree(const Path& p) { return path_to_json(p); }
};

template <>
struct ValueJson<PathStack> {
  static JsonResult<PathStack> read(const Json& v) { return path_stack_from_json(v); }
  static JsonResult<Json> to_tree(const PathStack& s) { return path_stack_to_json(s); }
};

template <>
struct ValueJson<ShapeType> {
  static JsonResult<ShapeType> read(const Json& v) { return shape_type_from_json(v); }
  static JsonResult<Json> to_tree(const ShapeType& s) { return shape_type_to_json(s); }
};

QUORBLE_PROPERTY_JSON_TREE(Path)
QUORBLE_PROPERTY_JSON_TREE(PathStack)
QUORBLE_PROPERTY_JSON_TREE(ShapeType)

}  // namespace quorble::core
