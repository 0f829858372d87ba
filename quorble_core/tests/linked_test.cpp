#include "core/property/linked.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/composition/composition_queries.h"

namespace quorble::core {
namespace {

constexpr EntityId kLinkedLayer(1, 1);
constexpr EntityId kLayerWithoutMetadata(2, 1);

// A composition whose split state is a set of "{scope}.{name}" texts.
class FakeComposition final : public CompositionQueries {
 public:
  std::set<std::string> split;
  std::set<std::string> true_flags;
  LayerMetadata metadata;

  std::uint32_t composition_id() const override { return 0; }

  bool is_dimension_split_for_scope(EntityId layer, std::optional<std::string_view> scope,
                                    std::string_view name) const override {
    if (layer != kLinkedLayer) return false;
    return split.count(std::string(scope.value_or("LayerTransform")) + "." + std::string(name)) > 0;
  }
  bool is_property_true(EntityId layer, std::string_view path) const override {
    return layer == kLinkedLayer && true_flags.count(std::string(path)) > 0;
  }
  const LayerMetadata* layer_metadata(EntityId layer) const override {
    return layer == kLinkedLayer ? &metadata : nullptr;
  }
};

using Names = std::vector<std::string>;

TEST(LinkedTransformTest, PartnerAxisFollowsSplitState) {
  FakeComposition combined;
  FakeComposition split;
  split.split = {"LayerTransform.position", "LayerTransform.scale", "LayerTransform.anchor_point"};

  const struct {
    std::string_view name;
    std::optional<std::string> on_combined;
    std::optional<std::string> on_split;
  } cases[] = {
      {"scale_x", "scale_y", std::nullopt},
      {"Transform.scale_x", "LayerTransform.scale_y", std::nullopt},
      {"LayerTransform.position_y", "LayerTransform.position_x", std::nullopt},
      {"anchor_point_x", "anchor_point_y", std::nullopt},
      {"rotation_x", std::nullopt, std::nullopt},
      {"position_z", std::nullopt, std::nullopt},
      {"opacity", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(linked_transform_property(combined, kLinkedLayer, c.name, kScaleLinkWhenUnsplit, true),
              c.on_combined)
        << c.name;
    EXPECT_EQ(linked_transform_property(split, kLinkedLayer, c.name, kScaleLinkWhenUnsplit, true),
              c.on_split)
        << c.name;
  }
  EXPECT_EQ(linked_transform_property(combined, kLinkedLayer, "anchor_point_x", 0, false), std::nullopt);
}

TEST(LinkedTransformTest, ScaleLinkModes) {
  FakeComposition comp;
  comp.split = {"LayerTransform.scale"};
  EXPECT_EQ(linked_transform_property(comp, kLinkedLayer, "scale_x", kScaleLinkWhenUnsplit, true),
            std::nullopt);
  EXPECT_EQ(linked_transform_property(comp, kLinkedLayer, "scale_x", kScaleLinkWhenLocked, true),
            std::nullopt);
  comp.true_flags = {"LayerTransform.lock_scale"};
  EXPECT_EQ(linked_transform_property(comp, kLinkedLayer, "scale_x", kScaleLinkWhenLocked, true),
            "scale_y");
  EXPECT_EQ(linked_transform_property(comp, kLinkedLayer, "scale_x", 2, true), "scale_y");
  comp.split.clear();
  comp.true_flags.clear();
  EXPECT_EQ(linked_transform_property(comp, kLinkedLayer, "scale_x", 2, true), "scale_y");
  EXPECT_EQ(linked_transform_property(comp, kLinkedLayer, "scale_x", kScaleLinkWhenLocked, true),
            std::nullopt);
}

TEST(LinkedTransformTest, RotationAxesMoveTogetherOnCombined3dLayers) {
  FakeComposition comp;
  comp.metadata.is_3d_layer = true;
  EXPECT_EQ(linked_transform_properties(comp, kLinkedLayer, "rotation", 0, true),
            (Names{"rotation_x", "rotation_y"}));
  EXPECT_EQ(linked_transform_properties(comp, kLinkedLayer, "Transform.rotation_y", 0, true),
            (Names{"LayerTransform.rotation_x", "LayerTransform.rotation_z"}));
  EXPECT_EQ(linked_transform_properties(comp, kLayerWithoutMetadata, "rotation_y", 0, true),
            Names{});
  EXPECT_EQ(linked_transform_properties(comp, kLinkedLayer, "position_x", 0, true),
            Names{"position_y"});

  comp.split = {"LayerTransform.rotation"};
  EXPECT_EQ(linked_transform_properties(comp, kLinkedLayer, "rotation_x", 0, true), Names{});
  comp.split.clear();
  comp.metadata.is_3d_layer = false;
  EXPECT_EQ(linked_transform_properties(comp, kLinkedLayer, "rotation_x", 0, true), Names{});
}

TEST(LinkedTransformTest, GroupedParentOfAxisProperty) {
  FakeComposition comp;
  EXPECT_EQ(grouped_transform_parent_property(comp, kLinkedLayer, "position_z"),
            "LayerTransform.position");
  EXPECT_EQ(grouped_transform_parent_property(comp, kLinkedLayer, "Transform.scale_y"),
            "LayerTransform.scale");
  EXPECT_EQ(grouped_transform_parent_property(comp, kLinkedLayer, "anchor_point_x"),
            "LayerTransform.anchor_point");
  EXPECT_EQ(grouped_transform_parent_property(comp, kLinkedLayer, "rotation"), std::nullopt);
  EXPECT_EQ(grouped_transform_parent_property(comp, kLinkedLayer, "rotation_x"), std::nullopt);
  EXPECT_EQ(grouped_transform_parent_property(comp, kLinkedLayer, "opacity_x"), std::nullopt);
  EXPECT_EQ(grouped_transform_parent_property(comp, kLinkedLayer, "scale"), std::nullopt);
  EXPECT_EQ(grouped_transform_parent_property(comp, kLinkedLayer, "x"), std::nullopt);

  comp.metadata.is_3d_layer = true;
  EXPECT_EQ(grouped_transform_parent_property(comp, kLinkedLayer, "rotation"), "LayerTransform.rotation");
  EXPECT_EQ(grouped_transform_parent_property(comp, kLinkedLayer, "rotation_y"),
            "LayerTransform.rotation");
  EXPECT_EQ(grouped_transform_parent_property(comp, kLayerWithoutMetadata, "rotation"),
            std::nullopt);

  comp.split = {"LayerTransform.position", "LayerTransform.rotation"};
  EXPECT_EQ(grouped_transform_parent_property(comp, kLinkedLayer, "position_z"), std::nullopt);
  EXPECT_EQ(grouped_transform_parent_property(comp, kLinkedLayer, "rotation"), std::nullopt);
}

TEST(LinkedTransformTest, AxisCounterparts) {
  const struct {
    std::string_view name;
    Names counterparts;
  } cases[] = {
      {"Blur[0].center.x", {"Blur[0].center.y"}},
      {"Blur[+01].center.y", {"Blur[1].center.x"}},
      {"center.y", {"center.x"}},
      {"center.z", {}},
      {"Transform.scale", {"LayerTransform.scale_x", "LayerTransform.scale_y", "LayerTransform.scale_z"}},
      {"anchor_point", {"anchor_point_x", "anchor_point_y"}},
      {"position", {"position_x", "position_y", "position_z"}},
      {"rotation", {"rotation_x", "rotation_y", "rotation_z"}},
      {"scale_x", {"scale_y", "scale_z"}},
      {"scale_y", {"scale_x"}},
      {"scale_z", {"scale_x"}},
      {"position_x", {"position_y"}},
      {"position_z", {"position_x"}},
      {"rotation_y", {"rotation_x", "rotation_z"}},
      {"rotation_z", {"rotation_x", "rotation_y"}},
      {"opacity_x", {"opacity_y"}},
      {"LayerTransform.rotation_x", {"LayerTransform.rotation_y", "LayerTransform.rotation_z"}},
      {"opacity", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(linked_axis_counterpart_properties(c.name), c.counterparts) << c.name;
  }
}

}  // namespace
}  // namespace quorble::core
