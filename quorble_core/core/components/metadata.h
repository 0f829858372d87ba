#pragma once

// The per-layer record kept beside a layer's component stack: visibility,
// 3-D and camera switches, timing, motion blur settings, name, label,
// blend mode and track matte. One per layer, keyed by the layer's entity id.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/types/enums.h"

namespace quorble::core {

// The optional colour label of a layer; "no label" is the absent optional,
// not a ninth value. Stored by its lower-case name.
enum class LayerLabelColor : std::uint8_t { Red, Orange, Yellow, Green, Cyan, Blue, Purple, Gray };

inline constexpr std::array<std::string_view, 8> kLayerLabelColorNames = {
    "red", "orange", "yellow", "green", "cyan", "blue", "purple", "gray"};

struct LayerMetadata {
  bool visible = true;
  bool is_3d_layer = false;
  bool is_camera_layer = false;
  float camera_fov_deg = 50.0f;
  bool viewport_hit_test_enabled = true;
  bool solo = false;
  double start_time = 0.0;
  double duration = 0.0;
  bool motion_blur_enabled = false;
  std::uint32_t motion_blur_samples = 16;
  float motion_blur_shutter_angle = 180.0f;
  std::string name;
  std::optional<LayerLabelColor> label_color;
  BlendMode blend_mode = BlendMode::Normal;
  std::optional<std::string> mask_layer;
  MaskMode mask_mode = MaskMode::Alpha;

  // Field by field; floats compare numerically, so a NaN field makes two
  // records unequal (the timing and properties commands rely on this to
  // tell an edit that changes nothing).
  friend bool operator==(const LayerMetadata&, const LayerMetadata&) = default;
};

}  // namespace quorble::core
