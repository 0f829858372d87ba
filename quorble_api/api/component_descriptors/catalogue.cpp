#include "api/component_descriptors/catalogue.h"

#include <cstdio>
#include <cstdlib>

#include "core/components/content/adjustment.h"
#include "core/components/content/audio.h"
#include "core/components/content/content.h"
#include "core/components/content/image.h"
#include "core/components/content/particle.h"
#include "core/components/content/path.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/shape.h"
#include "core/components/content/solid.h"
#include "core/components/content/text.h"
#include "core/components/content/video.h"
#include "core/components/layer_component.h"
#include "core/components/motion_blur.h"

namespace quorble::api::component_descriptors {

namespace {

using core::ComponentPropertyInfo;
using core::PropertyValue;

[[noreturn]] void catalogue_stop(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

struct CategoryRow {
  EffectCategory category;
  std::initializer_list<std::string_view> ids;
};

// Sections of the effects library, by effect id.
const CategoryRow kCategories[] = {
    {EffectCategory::Color,
     {"brightness_contrast", "hue_saturation", "fill", "threshold", "posterize", "invert", "sepia", "grayscale", "tint",
      "tritone", "color_balance", "four_color_gradient", "shift_channels", "gradient_fill", "exposure", "levels",
      "solarize", "channel_mixer"}},
    {EffectCategory::BlurDetail, {"blur", "radial_blur", "find_edges", "sharpen"}},
    {EffectCategory::Stylize,
     {"glow", "drop_shadow", "chromatic_aberration", "mosaic", "vignette", "scanline", "halftone", "emboss",
      "roughen_edges", "flat_shadow", "inner_glow", "inner_shadow", "film_grain", "dither", "bevel_edge", "glitch"}},
    {EffectCategory::Distort,
     {"wave_warp", "lens_distortion", "turbulent_displace", "bulge", "twirl", "mirror", "polar_coordinates",
      "kaleidoscope", "offset_tile", "spherize", "slant", "ripple", "corner_pin"}},
    {EffectCategory::Transition, {"linear_wipe", "radial_wipe", "venetian_blinds", "block_dissolve"}},
    {EffectCategory::Generate, {"fractal_noise", "rect", "circle", "grid", "checkerboard", "voronoi"}},
    {EffectCategory::CompositeMatte,
     {"stroke", "crop", "transform", "blend", "mask", "direct_mask", "unmult", "displacement_map", "keying",
      "nine_slice", "alpha_choker"}},
    {EffectCategory::TimeRepeat, {"particle", "echo", "time_remap", "posterize_time", "freeze_frame", "repeater"}},
    {EffectCategory::Text, {"text_animator", "text_selector"}},
    {EffectCategory::Control,
     {"scalar_control", "vector_control", "color_control", "checkbox_control", "angle_control", "text_control"}},
};

EffectCategory category_of(std::string_view id) {
  for (const CategoryRow& row : kCategories) {
    for (std::string_view member : row.ids) {
      if (member == id) return row.category;
    }
  }
  return EffectCategory::Other;
}

DescriptorIcon icon_of(EffectCategory category, std::string_view type_name) {
  if (type_name == "Transform" || type_name == "Blend" || type_name == "Keying") return DescriptorIcon::Composite;
  if (type_name == "Particle") return DescriptorIcon::Particle;
  switch (category) {
    case EffectCategory::Color: return DescriptorIcon::ColorAdjust;
    case EffectCategory::BlurDetail:
    case EffectCategory::Stylize: return DescriptorIcon::Stylize;
    case EffectCategory::Distort:
    case EffectCategory::Transition: return DescriptorIcon::Distort;
    case EffectCategory::Generate: return DescriptorIcon::Generator;
    case EffectCategory::CompositeMatte: return DescriptorIcon::Matte;
    case EffectCategory::TimeRepeat: return DescriptorIcon::Time;
    case EffectCategory::Text: return DescriptorIcon::Text;
    case EffectCategory::Control: return DescriptorIcon::Control;
    case EffectCategory::Other: return DescriptorIcon::Generic;
  }
  return DescriptorIcon::Generic;
}

EffectAvailability availability_of(std::string_view id) {
  if (id == "particle" || id == "blend" || id == "mask") return EffectAvailability::ReplacedByLayerFeature;
  if (id == "rect" || id == "circle" || id == "text_selector" || id == "angle_control") {
    return EffectAvailability::LegacyOnly;
  }
  return EffectAvailability::Available;
}

// A channel of a vector default: a number, a flag as 1 or 0, an index.
float channel_number(const std::optional<PropertyValue>& value, const char* broken) {
  if (value) {
    if (const float* f = std::get_if<float>(&*value)) return *f;
    if (const bool* b = std::get_if<bool>(&*value)) return *b ? 1.0f : 0.0f;
    if (const std::uint32_t* u = std::get_if<std::uint32_t>(&*value)) return static_cast<float>(*u);
  }
  catalogue_stop(broken);
}

// The common steps of one property descriptor: metadata, default, builder.
template <class ReadValue, class ReadMetadata>
PropertyDescriptor describe(std::string_view owner, const ComponentPropertyInfo& record, ReadValue&& read,
                            ReadMetadata&& metadata_of) {
  const std::optional<core::PropertyMetadata> metadata = metadata_of(record.name);
  std::vector<std::string_view> aliases = metadata ? metadata->names : std::vector<std::string_view>{};
  const core::PropertyValueType type = metadata ? metadata->value_type : core::PropertyValueType::Float;
  const float fallback = metadata ? metadata->default_value : record.extra_value;

  PropertyDefault value;
  const std::string name(record.name);
  const std::uint8_t kind = record.kind_byte();
  if (kind == 10) {  // two named fields: this one and its partner
    value = core::Vec2{channel_number(read(name), "default x channel"),
                       channel_number(read(std::string(record.params.partner_property)), "default y channel")};
  } else if (kind == 12) {  // "{name}_x", "{name}_y", "{name}_z"
    value = core::Vec3{channel_number(read(name + "_x"), "default x channel"),
                       channel_number(read(name + "_y"), "default y channel"),
                       channel_number(read(name + "_z"), "default z channel")};
  } else if (kind == 13) {
    value = core::Vec2{channel_number(read(name + "_x"), "default x channel"),
                       channel_number(read(name + "_y"), "default y channel")};
  } else {
    const std::optional<PropertyValue> answer = read(name);
    const bool is_bool = type == core::PropertyValueType::Bool;
    if (!answer) {
      value = fallback;
    } else if (const auto* s = std::get_if<std::string>(&*answer)) {
      value = *s;
    } else if (const auto* b = std::get_if<bool>(&*answer)) {
      value = *b;
    } else if (const auto* c = std::get_if<core::Color>(&*answer)) {
      value = *c;
    } else if (const auto* cv = std::get_if<core::ColorValue>(&*answer)) {
      value = std::make_shared<const core::ColorValue>(*cv);
    } else if (const auto* v2 = std::get_if<core::Vec2>(&*answer)) {
      value = *v2;
    } else if (const auto* v3 = std::get_if<core::Vec3>(&*answer)) {
      value = *v3;
    } else {
      const float* f = std::get_if<float>(&*answer);
      const float number = f ? *f : static_cast<float>(std::get<std::uint32_t>(*answer));
      if (is_bool) {
        value = number != 0.0f;
      } else {
        value = number;
      }
    }
  }
  return property_descriptor(owner, record, std::move(aliases), type, std::move(value));
}

std::span<const ComponentPropertyInfo> content_records(core::ContentKind kind) {
  using core::ContentKind;
  switch (kind) {
    case ContentKind::Shape: return core::ShapeContent::property_infos();
    case ContentKind::Path: return core::PathContent::property_infos();
    case ContentKind::Solid: return core::SolidContent::property_infos();
    case ContentKind::Text: return core::TextContent::property_infos();
    case ContentKind::Image: return core::ImageContent::property_infos();
    case ContentKind::Video: return core::VideoContent::property_infos();
    case ContentKind::Audio: return core::AudioContent::property_infos();
    case ContentKind::Particle: return core::ParticleContent::property_infos();
    case ContentKind::Adjustment: return core::AdjustmentContent::property_infos();
    case ContentKind::Precomposition: return core::PrecompositionContent::property_infos();
    case ContentKind::Null: return {};
  }
  return {};
}

DescriptorIcon content_icon(std::string_view id) {
  struct Row {
    std::string_view id;
    DescriptorIcon icon;
  };
  static constexpr Row kRows[] = {
      {"shape", DescriptorIcon::Shape},         {"path", DescriptorIcon::Path},
      {"solid", DescriptorIcon::Shape},         {"text", DescriptorIcon::Text},
      {"image", DescriptorIcon::Media},         {"video", DescriptorIcon::Media},
      {"audio", DescriptorIcon::Audio},         {"particle", DescriptorIcon::Particle},
      {"adjustment", DescriptorIcon::Adjustment}, {"precomposition", DescriptorIcon::Precomposition},
      {"null", DescriptorIcon::Null},
  };
  for (const Row& r : kRows) {
    if (r.id == id) return r.icon;
  }
  return DescriptorIcon::Generic;
}

// "Shape", "Path", ...: the stored key with its first letter capitalised.
struct ContentNames {
  std::string type_names[core::kContentKindCount];
  std::string_view alias_views[core::kContentKindCount][1];
};

const ContentNames& content_names() {
  static const ContentNames names = [] {
    ContentNames n;
    for (std::size_t i = 0; i < core::kContentKindCount; ++i) {
      std::string t(core::content_kind_key(static_cast<core::ContentKind>(i)));
      t[0] = static_cast<char>(t[0] - 'a' + 'A');
      n.type_names[i] = std::move(t);
    }
    for (std::size_t i = 0; i < core::kContentKindCount; ++i) n.alias_views[i][0] = n.type_names[i];
    return n;
  }();
  return names;
}

}  // namespace

std::string_view effect_category_name(EffectCategory category) noexcept {
  static constexpr std::string_view kNames[] = {"color",    "blur_detail",     "stylize",     "distort",
                                                "transition", "generate",      "composite_matte",
                                                "time_repeat", "text",         "control",     "other"};
  return kNames[static_cast<std::size_t>(category)];
}

std::optional<PropertyValue> read_effect_property(const core::Effect& effect, std::string_view name) {
  const bool transform = effect.static_data().type_name == core::kTransformEffectTypeName;
  std::string rewritten;
  if (transform && name.starts_with("Transform(effect).")) {
    rewritten = "Transform." + std::string(name.substr(std::string_view("Transform(effect).").size()));
    name = rewritten;
  }
  if (transform) {
    const std::size_t dot = name.rfind('.');
    const std::string_view field = dot == std::string_view::npos ? name : name.substr(dot + 1);
    if (field == "position" || field == "rotation" || field == "scale" || field == "anchor_point") {
      if (auto v = effect.get_property_unified(name); v && std::holds_alternative<core::Vec3>(*v)) return v;
    }
  }
  if (auto f = effect.get_property(name)) return core::float_value(*f);
  if (auto b = effect.get_property_bool(name)) return core::bool_value(*b);
  if (auto s = effect.get_property_string(name)) return core::string_value(std::move(*s));
  std::optional<PropertyValue> out;
  if (effect.view_property_color_value(name, [&](const core::Property<core::ColorValue>& p) {
        out.emplace(std::in_place_index<4>, p.base());
      })) {
    return out;
  }
  if (effect.view_property_vec2(name, [&](const core::Property<core::Vec2>& p) {
        out.emplace(std::in_place_index<5>, p.base());
      })) {
    return out;
  }
  if (effect.view_property_u32(name, [&](const core::Property<std::uint32_t>& p) {
        out = core::u32_value(p.base());
      })) {
    return out;
  }
  return std::nullopt;
}

const std::vector<EffectDescriptor>& all_effect_descriptors() {
  static const std::vector<EffectDescriptor> descriptors = [] {
    const auto catalogue = core::effect_catalogue();
    std::vector<EffectDescriptor> out;
    out.reserve(catalogue.size());
    for (const core::EffectStaticData& row : catalogue) {
      std::optional<core::Effect> effect = core::Effect::create_default(row.id);
      if (!effect) catalogue_stop("every effect schema must construct its default value");
      EffectDescriptor d;
      d.id = row.id;
      d.type_name = row.type_name;
      d.aliases = row.names;
      d.category = category_of(row.id);
      d.icon = icon_of(d.category, row.type_name);
      d.availability = availability_of(row.id);
      d.addable = d.availability == EffectAvailability::Available;
      d.label_key = "effect." + std::string(row.id) + ".label";
      const auto records = effect->properties();
      d.properties.reserve(records.size());
      for (const ComponentPropertyInfo& record : records) {
        d.properties.push_back(describe(
            row.id, record, [&](const std::string& n) { return read_effect_property(*effect, n); },
            [&](std::string_view n) { return effect->get_property_metadata(n); }));
      }
      out.push_back(std::move(d));
    }
    return out;
  }();
  return descriptors;
}

const std::vector<ContentDescriptor>& all_content_descriptors() {
  static const std::vector<ContentDescriptor> descriptors = [] {
    std::vector<ContentDescriptor> out;
    out.reserve(core::kContentKindCount);
    const ContentNames& names = content_names();
    for (std::size_t i = 0; i < core::kContentKindCount; ++i) {
      const auto kind = static_cast<core::ContentKind>(i);
      const std::string_view id = core::content_kind_key(kind);
      std::optional<core::Content> content = core::Content::create_default(id);
      if (!content) catalogue_stop("every content schema must construct its default value");
      ContentDescriptor d;
      d.id = id;
      d.type_name = names.type_names[i];
      d.aliases = names.alias_views[i];
      d.label_key = "content." + std::string(id) + ".label";
      d.icon = content_icon(id);
      const auto records = content_records(kind);
      d.properties.reserve(records.size());
      for (const ComponentPropertyInfo& record : records) {
        d.properties.push_back(describe(
            id, record, [&](const std::string& n) { return content->get_property_unified(n); },
            [&](std::string_view n) { return content->get_property_metadata(n); }));
      }
      out.push_back(std::move(d));
    }
    return out;
  }();
  return descriptors;
}

const std::vector<PropertyDescriptor>& motion_blur_property_descriptors() {
  static const std::vector<PropertyDescriptor> descriptors = [] {
    // The stored defaults (8 samples, 180 degrees), not the settings a newly
    // switched-on blur starts with.
    const core::MotionBlurComponent component = core::MotionBlurComponent::json_defaults();
    std::vector<PropertyDescriptor> out;
    for (const ComponentPropertyInfo& record : core::motion_blur_property_infos()) {
      const auto& ops = core::component_ops<core::MotionBlurComponent>();
      const auto metadata = ops.get_property_metadata(component, record.name);
      const auto number = ops.get_property(component, record.name);
      const bool is_bool = metadata && metadata->value_type == core::PropertyValueType::Bool;
      PropertyDefault value = number.value_or(0.0f);
      if (is_bool) value = number.value_or(0.0f) != 0.0f;
      out.push_back(property_descriptor("motion_blur", record,
                                        metadata ? metadata->names : std::vector<std::string_view>{},
                                        metadata ? metadata->value_type : core::PropertyValueType::Float,
                                        std::move(value)));
    }
    return out;
  }();
  return descriptors;
}

const EffectDescriptor* effect_descriptor(std::string_view name) {
  for (const EffectDescriptor& d : all_effect_descriptors()) {
    if (d.id == name || d.type_name == name) return &d;
    for (std::string_view alias : d.aliases) {
      if (alias == name) return &d;
    }
  }
  return nullptr;
}

const ContentDescriptor* content_descriptor(std::string_view name) {
  for (const ContentDescriptor& d : all_content_descriptors()) {
    if (d.id == name || d.type_name == name) return &d;
    for (std::string_view alias : d.aliases) {
      if (alias == name) return &d;
    }
  }
  return nullptr;
}

}  // namespace quorble::api::component_descriptors
