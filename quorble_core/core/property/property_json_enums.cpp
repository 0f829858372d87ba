// The property JSON readers and writers for the closed value enums: written
// as the variant's name, read by name (or {"Name": null}).

#include "core/property/property_json_impl.h"
#include "core/types/enums.h"

namespace quorble::core {

template <ClosedEnum E>
struct ValueJson<E> {
  static JsonResult<E> read(const Json& v) { return read_enum_json<E>(v); }
  static JsonResult<Json> to_tree(E e) { return write_enum_json<E>(e); }
  static void write(JsonWriter& w, E e) { w.string(enum_json_name(e)); }
};

QUORBLE_PROPERTY_JSON_TREE(BlendMode)
QUORBLE_PROPERTY_JSON_TREE(MaskMode)
QUORBLE_PROPERTY_JSON_TREE(StrokeLineCap)
QUORBLE_PROPERTY_JSON_TREE(StrokeLineJoin)
QUORBLE_PROPERTY_JSON_TREE(GradientType)
QUORBLE_PROPERTY_JSON_TREE(TextAlign)
QUORBLE_PROPERTY_JSON_TREE(TextLayoutMode)
QUORBLE_PROPERTY_JSON_TREE(TextVerticalAlign)
QUORBLE_PROPERTY_JSON_TREE(TextGradientScope)
QUORBLE_PROPERTY_JSON_TREE(ImageFitMode)

// Effects store these three in presets.
QUORBLE_PROPERTY_JSON_TEXT(BlendMode)
QUORBLE_PROPERTY_JSON_TEXT(StrokeLineCap)
QUORBLE_PROPERTY_JSON_TEXT(StrokeLineJoin)

}  // namespace quorble::core
