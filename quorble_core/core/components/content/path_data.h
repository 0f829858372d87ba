#pragma once

// Reading the path-data text of path contents: a JSON list of segments, an
// SVG element carrying a d attribute, or bare SVG path data. Users paste
// this text from other tools, so reading never fails: what cannot be read is
// skipped and the result is the path read so far.

#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/types/path.h"
#include "core/types/vec.h"

namespace quorble::core {

// Never fails; unreadable text gives the path read so far, possibly empty.
Path parse_path_data(std::string_view text);

// {"x": n, "y": n} or an array whose first two entries are numbers.
std::optional<Vec2> parse_vec2_json(const nlohmann::json& value);

}  // namespace quorble::core
