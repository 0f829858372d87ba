// The property JSON readers and writers for colours.

#include "core/property/property_json_impl.h"
#include "core/types/color.h"
#include "core/types/color_json.h"

namespace quorble::core {

template <>
struct ValueJson<Color> {
  static JsonResult<Color> read(const Json& v) { return read_color_json(v); }
  static JsonResult<Json> to_tree(const Color& c) { return color_to_json(c); }
};

template <>
struct ValueJson<ColorValue> {
  static JsonResult<ColorValue> read(const Json& v) { return read_color_value_json(v); }
  static JsonResult<Json> to_tree(const ColorValue& c) { return color_value_to_json(c); }
  static void tree_text(JsonWriter& w, const ColorValue& c) { write_color_value_tree_text(w, c); }
  static void write(JsonWriter& w, const ColorValue& c) { write_color_value_json(w, c); }
};

QUORBLE_PROPERTY_JSON_TREE(Color)
QUORBLE_PROPERTY_JSON_TREE(ColorValue)
QUORBLE_PROPERTY_JSON_TEXT(ColorValue)

}  // namespace quorble::core
