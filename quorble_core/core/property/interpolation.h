#pragma once

#include <cstdint>

// How the segment that leaves a keyframe is interpolated. Stored as one byte
// holding the variant index; the index order is part of the stored project
// and preset formats. The JSON and script names of the variants live with the
// other closed enums of core/types.

namespace quorble::core {

enum class InterpolationType : std::uint8_t {
  Linear = 0,
  Bezier = 1,
  Hold = 2,
};

}  // namespace quorble::core
