// The timeline's layer menu, pre-compose, toolbar, add-layer menu and
// settings popover: their rules without a window, and the toolbar drawn
// headless.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "command/history.h"
#include "core/components/content/content.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/shape.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "editor_state/preferences.h"
#include "kit_harness.h"
#include "api/storage/app_paths.h"
#include "ui/controllers/timeline_controller/timeline_controller.h"
#include "ui/panels/timeline/core_toolbar.h"
#include "ui/panels/timeline/layer_menu.h"
#include "ui/panels/timeline/precompose_dialog.h"
#include "ui/panels/timeline/requests.h"
#include "ui/panels/timeline/style.h"
#include "ui/system/region.h"
#include "ui/theme/apply.h"

namespace quorble::ui::panels::timeline {
namespace {

using controllers::TimelineController;
using editor_state::LayerClipboardAction;
using I = LayerMenuItem;

std::vector<I> menu_items(const core::Content* content, const editor_state::Clipboard& clipboard) {
  std::vector<I> out;
  for (const auto& e : layer_context_menu_entries(content, clipboard)) out.push_back(e.item);
  return out;
}

class TimelineMenusTest : public ::testing::Test {
 protected:
  TimelineMenusTest() { state.ui_language = editor_state::UiLanguage::English; }
  core::Composition comp;
  command::CommandHistory history;
  editor_state::EditorState state;
};

// ---- layer context menu ----

TEST_F(TimelineMenusTest, ContentEntriesFollowTheLayersContentKind) {
  const editor_state::Clipboard empty;
  const std::vector<I> plain = {I::Copy,      I::Cut,       I::Paste,     I::Duplicate, I::Separator, I::Label,
                                I::Separator, I::Precompose, I::Separator, I::Delete};
  EXPECT_EQ(menu_items(nullptr, empty), plain);
  for (const core::ContentKind kind :
       {core::ContentKind::Path, core::ContentKind::Solid, core::ContentKind::Image, core::ContentKind::Video,
        core::ContentKind::Audio, core::ContentKind::Particle, core::ContentKind::Adjustment, core::ContentKind::Null}) {
    const core::Content content = core::Content::create_default(kind);
    EXPECT_EQ(menu_items(&content, empty), plain) << core::content_kind_name(kind);
  }
  const core::Content shape = core::Content::create_default(core::ContentKind::Shape);
  const auto shape_entries = layer_context_menu_entries(&shape, empty);
  EXPECT_EQ(std::count_if(shape_entries.begin(), shape_entries.end(),
                          [](const LayerMenuEntry& e) { return e.item == I::ConvertToPath; }),
            1);
  EXPECT_EQ(menu_items(&shape, empty)[7], I::ConvertToPath);
  EXPECT_EQ(menu_items(&shape, empty)[8], I::Separator);
  EXPECT_EQ(shape_entries[7].hint->text(), "path.convert_to_path_hint");

  const core::Content text = core::Content::create_default(core::ContentKind::Text);
  const auto text_entries = layer_context_menu_entries(&text, empty);
  ASSERT_EQ(text_entries.size(), plain.size() + 3);
  EXPECT_EQ(text_entries[7].item, I::SplitCharacters);
  EXPECT_EQ(text_entries[7].hint->text(), "text.split_characters_hint");
  EXPECT_EQ(text_entries[8].item, I::ConvertTextToPath);
  EXPECT_FALSE(text_entries[8].hint);

  const core::Content precomp = core::Content::create_default(core::ContentKind::Precomposition);
  const auto items = menu_items(&precomp, empty);
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[0], I::OpenComposition);
  EXPECT_EQ(items[1], I::Separator);
  EXPECT_EQ(items[2], I::Copy);
}

TEST_F(TimelineMenusTest, PasteIsEnabledOnlyWhileTheClipboardHoldsLayers) {
  auto paste_enabled = [&] {
    for (const auto& e : layer_context_menu_entries(nullptr, state.clipboard)) {
      if (e.item == I::Paste) return e.enabled;
    }
    ADD_FAILURE() << "no Paste entry";
    return false;
  };
  EXPECT_FALSE(paste_enabled());
  state.clipboard.replace_content(editor_state::clipboard_content::Easings{});
  EXPECT_FALSE(paste_enabled());
  state.clipboard.replace_content(editor_state::clipboard_content::Components{});
  EXPECT_FALSE(paste_enabled());
  const auto a = comp.create_entity("A");
  state.clipboard.copy_layers(comp, {a});
  EXPECT_TRUE(paste_enabled());
}

TEST_F(TimelineMenusTest, EntriesLeaveRequestsAndPasteKeepsTheRequestsLayer) {
  const core::EntityId a(3, 1);
  choose_layer_menu_item(state, a, nullptr, I::Cut);
  ASSERT_TRUE(state.timeline.layer_clipboard_request);
  EXPECT_EQ(state.timeline.layer_clipboard_request->action, LayerClipboardAction::Cut);
  choose_layer_menu_item(state, core::EntityId(9, 1), nullptr, I::Paste);
  EXPECT_EQ(state.timeline.layer_clipboard_request->action, LayerClipboardAction::Paste);
  EXPECT_EQ(state.timeline.layer_clipboard_request->layer, a);
  const core::Content text = core::Content::create_default(core::ContentKind::Text);
  choose_layer_menu_item(state, a, &text, I::ConvertTextToPath);
  ASSERT_TRUE(state.timeline.text_layer_operation_request);
  EXPECT_EQ(state.timeline.text_layer_operation_request->mode, editor_state::TextLayerOperation::ConvertToPath);
  core::Content precomp = core::Content::create_default(core::ContentKind::Precomposition);
  precomp.get_if<core::PrecompositionContent>()->composition_id = core::Property<std::uint32_t>(7u);
  choose_layer_menu_item(state, a, &precomp, I::OpenComposition);
  EXPECT_EQ(state.timeline.open_composition_request, 7u);
}

TEST_F(TimelineMenusTest, LabelRecolorsTheWholeSelectionAsOneStepAndSkipsUnchangedLayers) {
  const auto a = comp.create_entity("A");
  const auto b = comp.create_entity("B");
  const auto c = comp.create_entity("C");
  const auto d = comp.create_entity("D");
  state.selection.layers = {c, a, b};
  choose_layer_label(state, b, core::LayerLabelColor::Green);
  ASSERT_TRUE(state.timeline.label_change_request);
  EXPECT_EQ(state.timeline.label_change_request->layers, (std::vector{a, b, c}));
  take_label_change_request(comp, state, history);
  EXPECT_EQ(history.undo_count(), 1u);
  for (const auto layer : {a, b, c}) EXPECT_EQ(comp.get_layer(layer)->label_color, core::LayerLabelColor::Green);
  EXPECT_FALSE(comp.get_layer(d)->label_color);
  // An unselected layer alone; the selection stays.
  choose_layer_label(state, d, core::LayerLabelColor::Green);
  EXPECT_EQ(state.timeline.label_change_request->layers, std::vector{d});
  EXPECT_EQ(state.selection.layers.size(), 3u);
  // The colour a layer already has records nothing.
  choose_layer_label(state, a, core::LayerLabelColor::Green);
  take_label_change_request(comp, state, history);
  EXPECT_EQ(history.undo_count(), 1u);
  ASSERT_TRUE(history.undo(comp));
  for (const auto layer : {a, b, c}) EXPECT_FALSE(comp.get_layer(layer)->label_color);
}

TEST_F(TimelineMenusTest, LabelColoursAreTheEightSwatchesInStoredOrder) {
  const auto& swatches = layer_label_swatches();
  for (std::size_t i = 0; i < swatches.size(); ++i) EXPECT_EQ(static_cast<std::size_t>(swatches[i].color), i);
  EXPECT_EQ(layer_label_color(core::LayerLabelColor::Red), (theme::Color32{0xE0, 0x5B, 0x5B, 255}));
  EXPECT_EQ(layer_label_color(core::LayerLabelColor::Gray), (theme::Color32{0x77, 0x80, 0x8C, 255}));
}

TEST_F(TimelineMenusTest, DeleteAndCutActOnLayersNeverOnAStrayKeyframeSelection) {
  const auto a = comp.create_entity("A");
  const auto b = comp.create_entity("B");
  const auto keep = comp.create_entity("Keep");
  core::Keyframe k;
  k.time = 1.0;
  k.value = 1.0f;
  comp.apply_keyframe_address_internal(comp.require_property_address(keep, "opacity"), k);
  state.timeline.selected_keyframes.insert(editor_state::KeyframeRef{keep, "opacity", 0});
  state.timeline.focused_keyframe = editor_state::KeyframeRef{keep, "opacity", 0};
  state.selection.layers = {a, b};
  state.timeline.layer_clipboard_request = editor_state::LayerClipboardRequest{LayerClipboardAction::Delete, a};
  take_layer_clipboard_request(comp, state, history);
  EXPECT_FALSE(comp.get_layer(a));
  EXPECT_FALSE(comp.get_layer(b));
  EXPECT_TRUE(comp.has_keyframes(keep, "opacity"));
  EXPECT_EQ(history.undo_count(), 1u);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_TRUE(comp.get_layer(a) && comp.get_layer(b));

  state.timeline.selected_keyframes.insert(editor_state::KeyframeRef{keep, "opacity", 0});
  state.selection.layers = {a};
  state.timeline.layer_clipboard_request = editor_state::LayerClipboardRequest{LayerClipboardAction::Cut, a};
  take_layer_clipboard_request(comp, state, history);
  EXPECT_FALSE(comp.get_layer(a));
  EXPECT_TRUE(comp.get_layer(b));
  EXPECT_TRUE(comp.has_keyframes(keep, "opacity"));
  EXPECT_TRUE(clipboard_holds_layers(state.clipboard));
}

TEST_F(TimelineMenusTest, DuplicateAndPasteRunTheLayerOperations) {
  const auto a = comp.create_entity("A");
  state.timeline.layer_clipboard_request = editor_state::LayerClipboardRequest{LayerClipboardAction::Duplicate, a};
  take_layer_clipboard_request(comp, state, history);
  EXPECT_EQ(comp.scene_graph.layer_order.size(), 2u);
  state.clipboard.copy_layers(comp, {a});
  state.timeline.layer_clipboard_request = editor_state::LayerClipboardRequest{LayerClipboardAction::Paste, a};
  take_layer_clipboard_request(comp, state, history);
  EXPECT_EQ(comp.scene_graph.layer_order.size(), 3u);
}

TEST_F(TimelineMenusTest, DeleteLayerWithAStaleIdChangesNothingButTheSelection) {
  const auto a = comp.create_entity("A");
  const core::EntityId stale(a.index(), a.version() + 1);
  state.selection.layers = {a, stale};
  state.selection.primary = stale;
  TimelineController::delete_layer(comp, history, state, stale);
  EXPECT_TRUE(comp.get_layer(a));
  EXPECT_EQ(history.undo_count(), 0u);
  EXPECT_FALSE(state.selection.primary);
  EXPECT_EQ(state.selection.layers, std::vector{a});
  EXPECT_TRUE(state.repaint_requested);
}

// ---- pre-compose ----

TEST_F(TimelineMenusTest, PrecomposeNamesTheNextCompositionAndAdjustsTheSelection) {
  const core::EntityId a(1, 1), b(2, 1), c(3, 1);
  choose_precompose(state, a);
  EXPECT_EQ(state.precompose_name, "Precomp 1");
  EXPECT_TRUE(state.show_precompose_dialog);
  EXPECT_EQ(state.selection.layers, std::vector{a});
  EXPECT_EQ(state.selection.primary, a);
  for (std::uint32_t id : {1u, 2u, 3u}) state.document.compositions.push_back({"C", {}, id});
  state.selection.layers = {a, b};
  state.selection.primary = a;
  state.precompose_name = "typed";
  choose_precompose(state, b);
  EXPECT_EQ(state.precompose_name, "Precomp 4");
  EXPECT_EQ(state.selection.layers, (std::vector{a, b}));
  EXPECT_EQ(state.selection.primary, a);
  choose_precompose(state, c);
  EXPECT_EQ(state.selection.layers, std::vector{c});
}

TEST_F(TimelineMenusTest, OkQueuesOneRequestWithTheSelectionAndCancelQueuesNothing) {
  const core::EntityId a(1, 1), b(2, 1);
  state.selection.layers = {a, b};
  state.show_precompose_dialog = true;
  state.precompose_name = "  Group ";
  apply_precompose_dialog_choice(state, PrecomposeDialogChoice::Cancel);
  EXPECT_FALSE(state.show_precompose_dialog);
  EXPECT_TRUE(state.intents.empty());
  state.show_precompose_dialog = true;
  apply_precompose_dialog_choice(state, PrecomposeDialogChoice::Ok);
  EXPECT_FALSE(state.show_precompose_dialog);
  ASSERT_EQ(state.intents.size(), 1u);
  const auto* request = std::get_if<editor_state::editor_intent::PrecomposeLayers>(&state.intents[0]);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->layers, (std::set{a, b}));
  EXPECT_EQ(request->name, "  Group ");
  // An empty selection queues nothing.
  state.selection.layers.clear();
  TimelineController::pre_compose_selected(state, "X");
  EXPECT_EQ(state.intents.size(), 1u);
}

// ---- toolbar rules ----

TEST(TimelineToolbarRules, Readouts) {
  EXPECT_EQ(timeline_time_readout(0.0), "0.00s");
  EXPECT_EQ(timeline_time_readout(1.5), "1.50s");
  struct Case {
    std::optional<std::pair<double, double>> range;
    double duration;
    const char* text;
  };
  for (const Case& c : {Case{std::nullopt, 10.0, "--"}, Case{std::pair{1.0, 3.0}, 10.0, "1.00 - 3.00s"},
                        Case{std::pair{-2.0, 50.0}, 10.0, "0.00 - 10.00s"}, Case{std::pair{4.0, 4.0}, 10.0, "--"},
                        Case{std::pair{5.0, 2.0}, 10.0, "--"}, Case{std::pair{12.0, 20.0}, 10.0, "--"},
                        Case{std::pair{1.0, 3.0}, std::numeric_limits<double>::infinity(), "--"}}) {
    EXPECT_EQ(timeline_range_readout(c.range, c.duration), c.text);
  }
  EXPECT_EQ(timeline_density_readout(1.0f), "100%");
  EXPECT_EQ(timeline_density_readout(0.875f), "87.5%");
  EXPECT_EQ(timeline_density_readout(0.5f), "50%");
  EXPECT_EQ(timeline_density_readout(1.5f), "150%");
}

TEST_F(TimelineMenusTest, ZoomSliderKeepsThePlayheadStillAndStaysWithinItsRange) {
  state.current_time = 3.0;
  state.timeline.scroll_offset = {40.0f, 0.0f};
  apply_timeline_zoom_slider(comp, state, 200.0f);
  EXPECT_FLOAT_EQ(state.timeline.pixels_per_second, 200.0f);
  EXPECT_FLOAT_EQ(state.timeline.scroll_offset[0], 340.0f);
  state.current_time = 0.0;
  apply_timeline_zoom_slider(comp, state, 400.0f);
  EXPECT_FLOAT_EQ(state.timeline.scroll_offset[0], 340.0f);
  apply_timeline_zoom_slider(comp, state, 1.0e6f);
  EXPECT_FLOAT_EQ(state.timeline.pixels_per_second, 2000.0f);
  apply_timeline_zoom_slider(comp, state, 0.001f);
  EXPECT_FLOAT_EQ(state.timeline.pixels_per_second, 10.0f);
}

TEST_F(TimelineMenusTest, TabClickKeepsTheTabsUpToItAndReopensItsComposition) {
  state.timeline.composition_tabs = {{1, "Main"}, {2, "Inner"}, {3, "Deep"}};
  state.timeline.composition = 3;
  state.selection.layers = {core::EntityId(1, 1)};
  state.selection.primary = core::EntityId(1, 1);
  choose_composition_tab(state, 0);
  ASSERT_EQ(state.timeline.composition_tabs.size(), 1u);
  EXPECT_EQ(state.timeline.composition, 1u);
  ASSERT_EQ(state.intents.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<editor_state::editor_intent::SelectComposition>(state.intents[0]));
  EXPECT_TRUE(state.selection.layers.empty());
  EXPECT_FALSE(state.selection.primary);
}

TEST_F(TimelineMenusTest, AddLayerIsDisabledWithoutACompositionOrDuringAPan) {
  EXPECT_FALSE(timeline_add_layer_enabled(state, false, 5));
  EXPECT_TRUE(timeline_add_layer_enabled(state, true, 5));
  state.frame.navigation.last_navigation_pass = std::pair{std::uint64_t{5}, editor_state::Tab::Viewport};
  EXPECT_FALSE(timeline_add_layer_enabled(state, true, 5));
  EXPECT_TRUE(timeline_add_layer_enabled(state, true, 6));
  state.frame.navigation.pan_drag.button = 0;
  EXPECT_FALSE(timeline_add_layer_enabled(state, true, 6));
}

// ---- settings popover ----

TEST_F(TimelineMenusTest, SettingsStartAsDocumentedAndTheRailRaisesARedrawOnlyOnChange) {
  EXPECT_FALSE(state.timeline.show_curves);
  EXPECT_TRUE(state.timeline.follow_playhead);
  EXPECT_FALSE(state.timeline_cache_priority);
  EXPECT_EQ(preview_resolution_index(state.preview_resolution_percent), 0u);
  EXPECT_EQ(preview_resolution_index(60), 0u);
  EXPECT_EQ(preview_resolution_index(50), 2u);
  choose_preview_resolution(state, 3);
  EXPECT_EQ(state.preview_resolution_percent, 25u);
  EXPECT_TRUE(state.repaint_requested);
  state.repaint_requested = false;
  choose_preview_resolution(state, 3);
  EXPECT_FALSE(state.repaint_requested);
}

// ---- layer creation ----

TEST_F(TimelineMenusTest, ARectangleStartsAtThePlayheadOnTopAndIsSelected) {
  comp.config.duration = 10.0;
  state.current_time = 2.5;
  TimelineController::add_layer(comp, history, state, "Rectangle");
  ASSERT_EQ(comp.scene_graph.layer_order.size(), 1u);
  const core::EntityId first = comp.scene_graph.layer_order[0];
  EXPECT_EQ(comp.get_layer(first)->name, "Rectangle");
  EXPECT_DOUBLE_EQ(comp.get_layer(first)->start_time, 2.5);
  EXPECT_DOUBLE_EQ(comp.get_layer(first)->duration, 10.0);
  EXPECT_EQ(state.selection.layers, std::vector{first});
  EXPECT_EQ(state.selection.primary, first);
  EXPECT_TRUE(state.frame.layer_structure_changed);
  EXPECT_EQ(history.undo_count(), 2u);
  TimelineController::add_layer(comp, history, state, "Rectangle");
  ASSERT_EQ(comp.scene_graph.layer_order.size(), 2u);
  EXPECT_NE(comp.scene_graph.layer_order[0], first);
  EXPECT_NE(comp.get_layer(comp.scene_graph.layer_order[0])->name, "Rectangle");
  // An unknown shape name does nothing.
  state.repaint_requested = false;
  TimelineController::add_layer(comp, history, state, "Hexagon");
  EXPECT_EQ(comp.scene_graph.layer_order.size(), 2u);
  EXPECT_FALSE(state.repaint_requested);
}

TEST_F(TimelineMenusTest, StarAndPolygonShapes) {
  TimelineController::add_layer(comp, history, state, "Star");
  TimelineController::add_layer(comp, history, state, "Polygon");
  auto shape_of = [&](std::size_t row) {
    const auto content = comp.get_content_raw(comp.scene_graph.layer_order[row]);
    EXPECT_TRUE(content && content->get_if<core::ShapeContent>());
    return content->get_if<core::ShapeContent>()->shape_type.base();
  };
  const core::ShapeType star_shape = shape_of(1);
  const core::ShapeType polygon_shape = shape_of(0);
  const auto star = std::get_if<core::ShapeType::Star>(&star_shape.kind);
  ASSERT_TRUE(star);
  EXPECT_EQ(star->points, 5u);
  EXPECT_FLOAT_EQ(star->inner_radius, 0.5f);
  const auto polygon = std::get_if<core::ShapeType::Polygon>(&polygon_shape.kind);
  ASSERT_TRUE(polygon);
  EXPECT_EQ(polygon->points, 5u);
}

TEST_F(TimelineMenusTest, ACameraIsThreeDAndTakesTheCompositionsFieldOfView) {
  comp.config.camera_fov_deg = 39.5f;
  comp.config.camera_position = {12.0f, 0.0f, 1158.0f};
  TimelineController::add_camera_layer(comp, history, state);
  ASSERT_EQ(comp.scene_graph.layer_order.size(), 1u);
  const core::EntityId camera = comp.scene_graph.layer_order[0];
  const core::LayerMetadata& meta = *comp.get_layer(camera);
  EXPECT_EQ(meta.name, "Camera");
  EXPECT_TRUE(meta.is_3d_layer);
  EXPECT_TRUE(meta.is_camera_layer);
  EXPECT_FLOAT_EQ(meta.camera_fov_deg, 39.5f);
  EXPECT_EQ(state.selection.primary, camera);
  // Creation, the flags and the values that differ from the defaults.
  EXPECT_GE(history.undo_count(), 3u);
  EXPECT_LE(history.undo_count(), 8u);
}

TEST_F(TimelineMenusTest, AFailingCreateChangesNeitherTheSelectionNorAnyOtherLayer) {
  TimelineController::add_layer(comp, history, state, "Rectangle");
  const core::EntityId first = comp.scene_graph.layer_order[0];
  const core::EntityId other(40, 1);
  state.selection.layers = {other};
  state.selection.primary = other;
  state.current_time = 4.0;
  const std::size_t undo = history.undo_count();
  TimelineController::add_layer_with_content(comp, history, state, "bad\xFF",
                                             core::Content::create_default(core::ContentKind::Null));
  EXPECT_EQ(comp.scene_graph.layer_order.size(), 1u);
  EXPECT_DOUBLE_EQ(comp.get_layer(first)->start_time, 0.0);
  EXPECT_EQ(state.selection.layers, std::vector{other});
  EXPECT_EQ(state.selection.primary, other);
  EXPECT_EQ(history.undo_count(), undo);
}

// ---- the toolbar drawn ----

class TimelineToolbarDrawTest : public TimelineMenusTest {
 protected:
  testing::KitHarness h{900.0f, 200.0f};
  TimelineStyle style;
  system::UiRegion region;
  void frame(bool has_composition) {
    h.step([&] { draw_timeline_toolbar(h.ui(), region, state, has_composition, comp, history, style); });
  }
  std::optional<toolkit::WidgetRecord> find(std::string_view label) {
    for (const auto& r : toolkit::widget_infos(h.ui())) {
      if (r.label == label) return r;
    }
    return std::nullopt;
  }
};

TEST_F(TimelineToolbarDrawTest, WithoutACompositionOnlyTheDisabledAddLayerAndTheHint) {
  frame(false);
  frame(false);
  const auto add = find("Add Layer");
  ASSERT_TRUE(add);
  EXPECT_FALSE(add->enabled);
  EXPECT_FALSE(find("Play"));
  EXPECT_FALSE(find("Loop"));
  EXPECT_FALSE(find("Timeline display settings"));
  EXPECT_FALSE(find("100%"));
  frame(true);
  EXPECT_TRUE(find("Play"));
  EXPECT_TRUE(find("Add Layer")->enabled);
}

TEST_F(TimelineToolbarDrawTest, ADensityDragWritesThePreferencesFileOnceOnRelease) {
  const auto file = api::storage::app_paths().config_dir / "preferences.json";
  std::filesystem::remove(file);
  frame(true);
  frame(true);
  const auto readout = find("100%");
  ASSERT_TRUE(readout);
  // The slider ends 4 points before the readout and is 72 points wide.
  const float right = readout->bounds.min_x - 4.0f;
  const float y = (readout->bounds.min_y + readout->bounds.max_y) * 0.5f;
  const float x0 = right - 36.0f;
  h.move(x0, y);
  frame(true);
  h.button(x0, y, true);
  frame(true);
  for (int i = 1; i <= 4; ++i) {
    h.move(x0 + 8.0f * i, y);
    frame(true);
    EXPECT_FALSE(std::filesystem::exists(file)) << i;
  }
  EXPECT_GT(state.timeline.row_density, 1.05f);
  h.button(x0 + 32.0f, y, false);
  frame(true);
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_FLOAT_EQ(editor_state::load_preferences().timeline_row_density, state.timeline.row_density);
  const auto written = std::filesystem::last_write_time(file);
  frame(true);
  frame(true);
  EXPECT_EQ(std::filesystem::last_write_time(file), written);
}

}  // namespace
}  // namespace quorble::ui::panels::timeline
