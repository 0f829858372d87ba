#include "editor_state/clipboard.h"

#include <gtest/gtest.h>

#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"

namespace quorble::editor_state {
namespace {

core::LayerComponent blur() { return core::LayerComponent(*core::Effect::create_default("blur")); }

class ClipboardTest : public ::testing::Test {
 protected:
  core::Composition comp;

  core::EntityId layer(const std::string& name, double start_time) {
    const core::EntityId id = comp.create_entity(name);
    core::LayerMetadata m = *comp.get_layer(id);
    m.name = name;
    m.start_time = start_time;
    EXPECT_TRUE(comp.set_layer(id, m));
    return id;
  }

  // [content, transform, effect, direct mask, effect]
  core::EntityId stacked_layer() {
    const core::EntityId id = layer("stacked", 0.0);
    core::ComponentStack stack;
    stack.emplace_back(core::Content(core::ShapeContent::new_circle()));
    stack.emplace_back(core::TransformEffect{});
    stack.push_back(blur());
    stack.emplace_back(core::DirectMaskEffect{});
    stack.push_back(blur());
    comp.set_component_stack(id, std::move(stack));
    return id;
  }
};

TEST_F(ClipboardTest, StackIndexMapsToEffectListIndex) {
  const core::EntityId l = stacked_layer();
  struct Case {
    std::size_t stack_index;
    std::optional<std::size_t> effect_index;
  };
  for (const Case& c : {Case{4, 2}, Case{1, std::nullopt}, Case{2, 0}, Case{3, 1}, Case{0, std::nullopt},
                        Case{5, std::nullopt}}) {
    EXPECT_EQ(effect_list_index_for_stack_index(comp, l, c.stack_index), c.effect_index) << c.stack_index;
  }
  EXPECT_FALSE(effect_list_index_for_stack_index(comp, core::EntityId{77, 1}, 0));
}

TEST_F(ClipboardTest, OneLayerIsStoredAsLayerAndSeveralAsLayers) {
  const core::EntityId a = layer("A", 2.0);
  const core::EntityId b = layer("B", 1.5);
  Clipboard clipboard;
  clipboard.keyframe_origin_time = 4.0;
  clipboard.copy_layers(comp, {a});
  ASSERT_TRUE(clipboard.content);
  ASSERT_TRUE(std::holds_alternative<clipboard_content::Layer>(*clipboard.content));
  EXPECT_EQ(clipboard.layer_clipboard_entries()->size(), 1u);
  EXPECT_EQ(clipboard.layers_origin_time, 2.0);
  EXPECT_FALSE(clipboard.keyframe_origin_time);

  clipboard.copy_layers(comp, {a, b});
  const auto entries = clipboard.layer_clipboard_entries();
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].name, "A");
  EXPECT_EQ((*entries)[1].name, "B");
  EXPECT_EQ(clipboard.layers_origin_time, 1.5);
  EXPECT_EQ(clipboard.source_entities, (std::vector<core::EntityId>{a, b}));

  clipboard.copy_layers(comp, {});
  EXPECT_EQ(clipboard.layer_clipboard_entries()->size(), 2u);
}

TEST_F(ClipboardTest, ALayerThatIsGoneIsCopiedAsLayerAtTimeZero) {
  Clipboard clipboard;
  const core::EntityId gone{42, 3};
  clipboard.copy_layers(comp, {gone});
  const auto entries = clipboard.layer_clipboard_entries();
  ASSERT_TRUE(entries);
  EXPECT_EQ((*entries)[0].name, "Layer");
  EXPECT_FALSE((*entries)[0].metadata);
  EXPECT_FALSE((*entries)[0].components);
  EXPECT_EQ(clipboard.layers_origin_time, 0.0);
}

TEST_F(ClipboardTest, CopiesStayValidWhenTheLayerChanges) {
  const core::EntityId l = stacked_layer();
  Clipboard clipboard;
  clipboard.copy_layers(comp, {l});
  comp.set_component_stack(l, {});
  const auto entries = clipboard.layer_clipboard_entries();
  ASSERT_TRUE(entries->at(0).components);
  EXPECT_EQ(entries->at(0).components->size(), 5u);
  EXPECT_EQ(entries->at(0).effects.size(), 3u);
  EXPECT_TRUE(entries->at(0).content);
  EXPECT_TRUE(entries->at(0).transform);
}

TEST_F(ClipboardTest, CopyingComponentsRecordsTheirEffectIndex) {
  const core::EntityId l = stacked_layer();
  Clipboard clipboard;
  clipboard.layers_origin_time = 3.0;
  clipboard.keyframe_origin_time = 1.0;
  ASSERT_TRUE(clipboard.copy_component_at(comp, l, 4));
  const auto& copied = std::get<clipboard_content::Components>(*clipboard.content).components;
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_EQ(copied[0].effect_index, 2u);
  EXPECT_EQ(clipboard.source_entities, std::vector<core::EntityId>{l});
  EXPECT_FALSE(clipboard.keyframe_origin_time);
  EXPECT_EQ(clipboard.layers_origin_time, 3.0);

  ASSERT_TRUE(clipboard.copy_component_at(comp, l, 1));
  EXPECT_FALSE(std::get<clipboard_content::Components>(*clipboard.content).components[0].effect_index);
  EXPECT_FALSE(clipboard.copy_component_at(comp, l, 5));
  EXPECT_FALSE(clipboard.copy_components(comp, l, {}));

  ASSERT_TRUE(clipboard.copy_all_effect_components(comp, l));
  const auto& effects = std::get<clipboard_content::Components>(*clipboard.content).components;
  ASSERT_EQ(effects.size(), 2u);
  EXPECT_EQ(effects[0].effect_index, 0u);
  EXPECT_EQ(effects[1].effect_index, 2u);
}

TEST_F(ClipboardTest, ALayerWithOnlyADirectMaskHasNoEffectsToCopy) {
  const core::EntityId l = layer("masked", 0.0);
  core::ComponentStack stack;
  stack.emplace_back(core::DirectMaskEffect{});
  comp.set_component_stack(l, std::move(stack));
  Clipboard clipboard;
  EXPECT_FALSE(clipboard.copy_all_effect_components(comp, l));
  EXPECT_FALSE(clipboard.content);
}

TEST_F(ClipboardTest, ExpressionsAreCollectedForTheirComponentOnly) {
  const core::EntityId l = stacked_layer();
  for (const char* address : {"Blur[0].radius", "Blur[1].radius", "width", "opacity", "position_x", "scale"}) {
    comp.set_expression(l, address, std::string("expr ") + address);
  }
  const core::ComponentStack& stack = *comp.entity_manager.store.stack(l);
  using Map = std::map<std::string, std::string>;
  // Each blur takes its own expressions, never its namesake's: pasting the
  // second one must not carry an expression onto another layer's first blur.
  EXPECT_EQ(collect_component_expressions(comp, l, stack[2], 0), (Map{{"Blur[0].radius", "expr Blur[0].radius"}}));
  EXPECT_EQ(collect_component_expressions(comp, l, stack[4], 2), (Map{{"Blur[1].radius", "expr Blur[1].radius"}}));
  // No effect index, or one past the list: nothing.
  EXPECT_TRUE(collect_component_expressions(comp, l, stack[2], std::nullopt).empty());
  EXPECT_TRUE(collect_component_expressions(comp, l, stack[2], 9).empty());
  // The transform's fields as the composition names them (its uniform
  // scale also answers for the z axis).
  EXPECT_EQ(collect_component_expressions(comp, l, stack[1], std::nullopt),
            (Map{{"opacity", "expr opacity"},
                 {"position_x", "expr position_x"},
                 {"scale", "expr scale"},
                 {"scale_z", "expr scale"}}));
  const auto content = collect_component_expressions(comp, l, stack[0], std::nullopt);
  EXPECT_TRUE(content.contains("width"));
  EXPECT_FALSE(content.contains("Blur[0].radius"));
  EXPECT_FALSE(content.contains("position_x"));

  Clipboard clipboard;
  ASSERT_TRUE(clipboard.copy_component_at(comp, l, 4));
  EXPECT_EQ(std::get<clipboard_content::Components>(*clipboard.content).components[0].expressions,
            (Map{{"Blur[1].radius", "expr Blur[1].radius"}}));
}

TEST_F(ClipboardTest, OtherContentReplacesTheLayersAndClears) {
  const core::EntityId l = layer("A", 1.0);
  Clipboard clipboard;
  clipboard.copy_layers(comp, {l});
  clipboard.copy_keyframes({{"opacity", {}}}, 2.5, {l});
  EXPECT_EQ(clipboard.keyframe_origin_time, 2.5);
  EXPECT_FALSE(clipboard.layer_clipboard_entries());
  clipboard.replace_content(clipboard_content::Asset{9});
  EXPECT_FALSE(clipboard.keyframe_origin_time);
  EXPECT_TRUE(clipboard.source_entities.empty());
  EXPECT_EQ(std::get<clipboard_content::Asset>(*clipboard.get_cloned()).asset_id, 9u);
  clipboard.clear();
  EXPECT_FALSE(clipboard.content);
  EXPECT_FALSE(clipboard.layers_origin_time);
}

}  // namespace
}  // namespace quorble::editor_state
