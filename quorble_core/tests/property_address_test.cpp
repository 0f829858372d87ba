#include "core/property/address.h"

#include <gtest/gtest.h>

#include "core/composition/composition_queries.h"

namespace quorble::core {
namespace {

constexpr EntityId kPropertyAddressLayer(4, 1);
using Ch = AddressChannel;

PropertyAddress addr(std::string field, ComponentSlot component, std::optional<Ch> channel,
                     std::optional<std::uint32_t> composition_id = std::nullopt) {
  return {std::move(field), std::move(component), composition_id, kPropertyAddressLayer, channel};
}

const ComponentSlot kContent = ComponentSlot::content();
const ComponentSlot kTransform = ComponentSlot::layer_transform();
const ComponentSlot kMotionBlur = ComponentSlot::motion_blur();

TEST(PropertyAddressTest, ReadsPropertyTexts) {
  const struct {
    std::string_view text;
    std::optional<PropertyAddress> address;
  } cases[] = {
      {"  opacity\t", addr("opacity", kTransform, std::nullopt)},
      {"", std::nullopt},
      {" \u3000 ", std::nullopt},
      {".x", std::nullopt},
      {".opacity", std::nullopt},
      {"position_x", addr("position", kTransform, Ch::X)},
      {"position.y", addr("position", kTransform, Ch::Y)},
      {"rotation", addr("rotation", kTransform, Ch::Z)},
      {"fill_color.r", addr("fill_color", kContent, Ch::R)},
      {"solid_color", addr("fill_color", kContent, std::nullopt)},
      {"Width", addr("Width", kContent, std::nullopt)},
      {"blur_amount", addr("blur_amount", kTransform, std::nullopt)},
      {"glow_color_a", addr("glow_color", kContent, Ch::A)},
      {"paths", addr("paths", kContent, std::nullopt)},
      {"emitter_x", addr("emitter_x", kContent, std::nullopt)},
      {"Content.emitter_y", addr("emitter_y", kContent, std::nullopt)},
      {"Content.points", addr("points", kContent, std::nullopt)},
      {"Transform.scale_y", addr("scale", kTransform, Ch::Y)},
      {"LayerTransform.scale.y", addr("scale", kTransform, Ch::Y)},
      {"TransformEffect.scale_y", addr("scale", kTransform, Ch::Y)},
      {"Transform.solid_color", addr("fill_color", kTransform, std::nullopt)},
      {"Content.opacity", addr("opacity", kContent, std::nullopt)},
      {"MotionBlur.samples", addr("samples", kMotionBlur, std::nullopt)},
      {"Blur[1].radius", addr("radius", ComponentSlot::effect("Blur", 1), std::nullopt)},
      {"Blur.radius", addr("radius", ComponentSlot::effect("Blur", 0), std::nullopt)},
      {"Transform(effect).position.x",
       addr("position", ComponentSlot::effect("Transform", 0), Ch::X)},
      {"Fill[0].color_r", addr("color_r", ComponentSlot::effect("Fill", 0), std::nullopt)},
      {"Fill[0].color.g", addr("color", ComponentSlot::effect("Fill", 0), Ch::G)},
      {"Blur[+3].radius", addr("radius", ComponentSlot::effect("Blur", 3), std::nullopt)},
      {"Blur[-1].radius", addr("radius", ComponentSlot::effect("Blur[-1]", 0), std::nullopt)},
      {"Blur[4294967296].radius",
       addr("radius", ComponentSlot::effect("Blur[4294967296]", 0), std::nullopt)},
      {"@c/7/opacity", addr("opacity", kTransform, std::nullopt, 7)},
      {"@c/+7/Blur[2].radius", addr("radius", ComponentSlot::effect("Blur", 2), std::nullopt, 7)},
      {"@c/x/opacity", addr("@c/x/opacity", kTransform, std::nullopt, 99)},
      {"@/@/Content.width", addr("width", kContent, std::nullopt, 99)},
      {"@c/7/@/opacity", addr("@/opacity", kTransform, std::nullopt, 7)},
  };
  for (const auto& c : cases) {
    // Texts without a composition prefix keep the default id, 99 here; the
    // expectations above that leave it out are read with no default.
    const bool uses_default = c.address && c.address->composition_id == 99u;
    const auto got = address_from_legacy_property_name(
        kPropertyAddressLayer, c.text, uses_default ? std::optional<std::uint32_t>(99) : std::nullopt);
    EXPECT_EQ(got, c.address) << c.text;
  }
}

TEST(PropertyAddressTest, RequireFallsBackToTrimmedTransformField) {
  EXPECT_EQ(require_property_address(kPropertyAddressLayer, "", 5), addr("", kTransform, std::nullopt));
  EXPECT_EQ(require_property_address(kPropertyAddressLayer, " .opacity ", 5),
            addr(".opacity", kTransform, std::nullopt));
  EXPECT_EQ(require_property_address(kPropertyAddressLayer, "opacity", 5),
            addr("opacity", kTransform, std::nullopt, 5));
}

TEST(PropertyAddressTest, WritesStackNamesAndExpressionPaths) {
  const struct {
    PropertyAddress address;
    std::string_view stack_name;
    std::string_view expression_path;
  } cases[] = {
      {addr("position", kTransform, Ch::X), "position_x", "LayerTransform.position.x"},
      {addr("rotation", kTransform, Ch::Z), "rotation_z", "LayerTransform.rotation.z"},
      {addr("opacity", kTransform, Ch::X), "opacity.x", "LayerTransform.opacity.x"},
      {addr("opacity", kTransform, std::nullopt), "opacity", "LayerTransform.opacity"},
      {addr("fill_color", kContent, Ch::R), "fill_color.r", "Content.fill_color.r"},
      {addr("samples", kMotionBlur, std::nullopt), "samples", "MotionBlur.samples"},
      {addr("radius", ComponentSlot::effect("Blur", 1), std::nullopt), "Blur[1].radius",
       "Blur[1].radius"},
      {addr("color", ComponentSlot::effect("Fill", 0), Ch::A), "Fill[0].color.a",
       "Fill[0].color.a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.address.stack_property_name(), c.stack_name) << c.stack_name;
    EXPECT_EQ(c.address.to_expression_property_path(), c.expression_path) << c.stack_name;
    // An expression path reads back to the same property.
    EXPECT_EQ(expression_path_to_stack_name(kPropertyAddressLayer, c.expression_path, std::nullopt),
              c.stack_name);
  }
  EXPECT_EQ(expression_path_to_stack_name(kPropertyAddressLayer, "  .x ", std::nullopt), ".x");
}

TEST(PropertyAddressTest, ChannelParent) {
  EXPECT_EQ(addr("position_x", kTransform, std::nullopt).channel_parent(),
            addr("position", kTransform, std::nullopt));
  EXPECT_EQ(addr("position", kTransform, Ch::X).channel_parent(),
            addr("position", kTransform, std::nullopt));
  EXPECT_EQ(addr("opacity", kTransform, std::nullopt).channel_parent(), std::nullopt);
  EXPECT_EQ(addr("rotation", kTransform, std::nullopt).channel_parent(), std::nullopt);
}

TEST(PropertyAddressTest, FieldHelpers) {
  const struct {
    std::string_view text;
    std::optional<FieldChannel> split;
  } splits[] = {
      {".x", FieldChannel{"", Ch::X}},       {"a.b.g", FieldChannel{"a.b", Ch::G}},
      {"_x", std::nullopt},                  {"a_x", FieldChannel{"a", Ch::X}},
      {"rotation", FieldChannel{"rotation", Ch::Z}}, {"position.X", std::nullopt},
      {"position.w", std::nullopt},          {"opacity", std::nullopt},
  };
  for (const auto& c : splits) EXPECT_EQ(split_field_channel(c.text), c.split) << c.text;

  for (std::string_view name : {"w", "H", "Font_Size", "fill_anything", "STROKE_x"}) {
    EXPECT_TRUE(is_content_field_name(name)) << name;
  }
  for (std::string_view name : {"", "opacity", "fill", "widths"}) {
    EXPECT_FALSE(is_content_field_name(name)) << name;
  }
}

TEST(PropertyAddressTest, ComponentPrefixRules) {
  const struct {
    std::string_view path;
    bool explicit_prefix;
    bool requires_prefix;
  } cases[] = {
      {"Content.width", true, false},
      {"Blur[0].radius", true, false},
      {"blur[0].radius", false, false},
      {"Blur.radius", false, false},
      {"Transform(effect).x", true, false},
      {"TransformEffect.x", true, false},
      {"LayerTransform.position", true, false},
      {"position", false, true},
      {"position_x", false, true},
      {"scale.x", false, true},
      {"anchor_point_y_x", false, true},
      {"width", false, true},
      {"fill_color", false, true},
      {"brightness", false, false},
      {"_x", false, false},
      {"", false, false},
      {".width", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(has_explicit_component_prefix(c.path), c.explicit_prefix) << c.path;
    EXPECT_EQ(layer_ref_path_requires_component_prefix(c.path), c.requires_prefix) << c.path;
  }
}


class NumberedComposition final : public CompositionQueries {
 public:
  explicit NumberedComposition(std::uint32_t id) : id_(id) {}
  std::uint32_t composition_id() const override { return id_; }
  bool is_dimension_split_for_scope(EntityId, std::optional<std::string_view>,
                                    std::string_view) const override {
    return false;
  }
  bool is_property_true(EntityId, std::string_view) const override { return false; }
  const LayerMetadata* layer_metadata(EntityId) const override { return nullptr; }

 private:
  std::uint32_t id_;
};

TEST(PropertyAddressTest, CompositionSuppliesItsIdAsTheDefault) {
  const NumberedComposition unassigned(0), assigned(12);
  EXPECT_EQ(unassigned.require_property_address(kPropertyAddressLayer, "opacity"),
            addr("opacity", kTransform, std::nullopt));
  EXPECT_EQ(assigned.require_property_address(kPropertyAddressLayer, "opacity"),
            addr("opacity", kTransform, std::nullopt, 12));
  EXPECT_EQ(assigned.require_property_address(kPropertyAddressLayer, "@c/3/opacity"),
            addr("opacity", kTransform, std::nullopt, 3));
  EXPECT_EQ(assigned.require_property_address(kPropertyAddressLayer, " "), addr("", kTransform, std::nullopt));
}

}  // namespace
}  // namespace quorble::core
