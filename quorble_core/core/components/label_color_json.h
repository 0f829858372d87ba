#pragma once

// The stored form of a layer's optional colour label: the colour's
// lower-case name, or null for no label. Older documents may hold the
// colour as a one-key object whose value is null ({"purple": null}).

#include <optional>

#include "core/base/json_read.h"
#include "core/components/metadata.h"

namespace quorble::core {

JsonResult<std::optional<LayerLabelColor>> read_label_color_json(const Json& value);
Json label_color_to_json(std::optional<LayerLabelColor> color);

}  // namespace quorble::core
