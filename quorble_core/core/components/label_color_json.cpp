#include "core/components/label_color_json.h"

#include <nlohmann/json.hpp>

namespace quorble::core {

JsonResult<std::optional<LayerLabelColor>> read_label_color_json(const Json& value) {
  if (value.is_null()) return std::optional<LayerLabelColor>();
  auto tag = read_json_variant_tag(value);
  if (!tag) return tl::unexpected(std::move(tag.error()));
  auto index = match_json_variant_name(tag->name, kLayerLabelColorNames);
  if (!index) return tl::unexpected(std::move(index.error()));
  if (auto unit = expect_json_unit_variant(*tag); !unit) {
    return tl::unexpected(std::move(unit.error()));
  }
  return std::optional<LayerLabelColor>(static_cast<LayerLabelColor>(*index));
}

Json label_color_to_json(std::optional<LayerLabelColor> color) {
  if (!color) return Json(nullptr);
  return Json(std::string(kLayerLabelColorNames[static_cast<std::size_t>(*color)]));
}

}  // namespace quorble::core
