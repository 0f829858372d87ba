// The inspector descriptors of the media and utility contents, one row per
// property in field order (the application's descriptor catalogue and the
// scripting API's choice lookup read them).

#include <array>
#include <span>
#include <string_view>

#include "core/component_macros/property_info.h"
#include "core/components/content/adjustment.h"
#include "core/components/content/audio.h"
#include "core/components/content/image.h"
#include "core/components/content/particle.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/solid.h"
#include "core/components/content/video.h"

namespace quorble::core {

namespace {

using namespace prop_info;

constexpr double kMax = kUnboundedMax;
constexpr double kU32Max = 4294967295.0;

constexpr ComponentPropertyInfo checkbox(std::string_view name, std::string_view label) {
  return plain(name, label, EditorKind::Checkbox);
}

constexpr ComponentPropertyInfo choice(std::string_view name, std::string_view label,
                                       std::span<const std::string_view> choices) {
  ComponentPropertyInfo info = plain(name, label, EditorKind::Choice);
  info.params.choices = choices;
  return info;
}

constexpr ComponentPropertyInfo toggle(std::string_view name, std::string_view label, float off,
                                       float on) {
  ComponentPropertyInfo info = plain(name, label, EditorKind::Toggle);
  info.range = RangeKind::Real;
  info.params.low = off;
  info.params.high = on;
  return info;
}

constexpr std::array<std::string_view, 2> kParticleSources = {"Emitter", "Layer Alpha"};

constexpr std::array<ComponentPropertyInfo, 3> kSolid = {
    bounded(hidden("solid_width"), 0.0, kMax),
    bounded(hidden("solid_height"), 0.0, kMax),
    plain("fill_color", "Fill Color", EditorKind::ColorGradient),
};

constexpr std::array<ComponentPropertyInfo, 2> kImage = {
    plain("asset_id", "Asset ID", EditorKind::Text),
    choice("fit_mode", "Fit Mode", EnumInfo<ImageFitMode>::kNames),
};

constexpr std::array<ComponentPropertyInfo, 5> kVideo = {
    plain("asset_id", "Asset ID", EditorKind::Text),
    bounded(number("playback_speed", "Speed", 0.01f, 0.0f, 10.0f), 0.0, kMax),
    bounded(number("start_offset", "Start Offset", 0.01f, 0.0f, 1000.0f), 0.0, kMax),
    bounded(slider("volume", "Volume", 0.0f, 2.0f), 0.0, kMax),
    checkbox("loop_enabled", "Loop"),
};

constexpr std::array<ComponentPropertyInfo, 6> kAudio = {
    hidden("asset_id"),
    bounded(slider("volume", "Volume", 0.0f, 2.0f), 0.0, kMax),
    bounded(number("start_offset", "Start Offset", 0.01f, 0.0f, 1000.0f), 0.0, kMax),
    checkbox("loop_enabled", "Loop"),
    checkbox("muted", "Muted"),
    bounded(slider("pan", "Pan", -1.0f, 1.0f), -1.0, 1.0),
};

constexpr std::array<ComponentPropertyInfo, 8> kPrecomposition = {
    bounded(hidden("composition_id"), 0.0, kU32Max, true),
    bounded(number("width", "Width", 1.0f, 1.0f, 10000.0f), 1.0, 16384.0),
    bounded(number("height", "Height", 1.0f, 1.0f, 10000.0f), 1.0, 16384.0),
    bounded(hidden("time_offset"), -kMax, kMax),
    bounded(number("time_stretch", "Time Stretch (%)", 0.1f, 1.0f, 1000.0f), 0.001, kMax),
    checkbox("loop_enabled", "Loop"),
    checkbox("collapse_transformations", "Collapse Transformations"),
    bounded(slider("volume", "Volume", 0.0f, 2.0f), 0.0, kMax),
};

constexpr std::array<ComponentPropertyInfo, 2> kAdjustment = {
    toggle("composite_original", "Composite Original", 0.0f, 1.0f),
    bounded(number("affected_layer_count", "Affected Layers Below (0=All):", 1.0f, 0.0f, 64.0f),
            0.0, kU32Max, true),
};

constexpr ComponentPropertyInfo emitter_size_row() {
  ComponentPropertyInfo info =
      bounded(plain("emitter_size", "Size X", EditorKind::TwoAxis), 0.0, kMax);
  info.params.speed = 1.0f;
  info.params.low = 0.0f;
  info.params.high = 1000.0f;
  info.params.axis_labels = {"Size X", "Size Y", {}};
  return info;
}

constexpr std::array<ComponentPropertyInfo, 22> kParticle = {
    choice("source_type", "Source Type:", kParticleSources),
    plain("source_layer", "Source Layer:", EditorKind::Layer),
    bounded(number("birth_rate", "Birth Rate:", 0.1f, 0.0f, 1000.0f), 0.0, kMax),
    bounded(number("longevity", "Longevity:", 0.01f, 0.1f, 30.0f), 0.001, kMax),
    bounded(number("velocity", "Velocity:", 1.0f, 0.0f, 1000.0f), 0.0, kMax),
    bounded(number("velocity_random", "Vel Random:", 1.0f, 0.0f, 500.0f), 0.0, kMax),
    bounded(number("direction", "Direction:", 1.0f, 0.0f, 360.0f), -kMax, kMax),
    bounded(number("direction_spread", "Dir Spread:", 1.0f, 0.0f, 360.0f), 0.0, 360.0),
    bounded(number("gravity", "Gravity:", 1.0f, -500.0f, 500.0f), -kMax, kMax),
    bounded(number("size_start", "Size Start:", 0.01f, 0.0f, 200.0f), 0.0, kMax),
    bounded(number("size_end", "Size End:", 0.01f, 0.0f, 200.0f), 0.0, kMax),
    bounded(number("size_random", "Size Random:", 0.01f, 0.0f, 50.0f), 0.0, kMax),
    plain("color_start", "Start Color:", EditorKind::ColorSolid),
    plain("color_end", "End Color:", EditorKind::ColorSolid),
    bounded(slider("opacity_fade_in", "Fade In %", 0.0f, 100.0f), 0.0, 100.0),
    bounded(slider("opacity_fade_out", "Fade Out %", 0.0f, 100.0f), 0.0, 100.0),
    bounded(number("emitter_x", "Emitter X:", 1.0f, -1000.0f, 1000.0f), -kMax, kMax),
    bounded(number("emitter_y", "Emitter Y:", 1.0f, -1000.0f, 1000.0f), -kMax, kMax),
    emitter_size_row(),
    bounded(number("time_offset", "Time Offset:", 0.01f, -100.0f, 100.0f), -kMax, kMax),
    hidden("shape"),
    bounded(number("seed", "Seed:", 1.0f, 0.0f, 10000.0f), 0.0, kU32Max, true),
};

}  // namespace

std::span<const ComponentPropertyInfo> SolidContent::property_infos() { return kSolid; }
std::span<const ComponentPropertyInfo> ImageContent::property_infos() { return kImage; }
std::span<const ComponentPropertyInfo> VideoContent::property_infos() { return kVideo; }
std::span<const ComponentPropertyInfo> AudioContent::property_infos() { return kAudio; }
std::span<const ComponentPropertyInfo> PrecompositionContent::property_infos() {
  return kPrecomposition;
}
std::span<const ComponentPropertyInfo> AdjustmentContent::property_infos() { return kAdjustment; }
std::span<const ComponentPropertyInfo> ParticleContent::property_infos() { return kParticle; }

}  // namespace quorble::core
