// The property JSON readers and writers for text style runs.

#include "core/property/property_json_impl.h"
#include "core/types/text_style.h"
#include "core/types/text_style_json.h"

namespace quorble::core {

template <>
struct ValueJson<TextStyleRuns> {
  static JsonResult<TextStyleRuns> read(const Json& v) { return text_style_runs_from_json(v); }
  static JsonResult<Json> to_tree(const TextStyleRuns& r) { return text_style_runs_to_json(r); }
};

QUORBLE_PROPERTY_JSON_TREE(TextStyleRuns)

}  // namespace quorble::core
