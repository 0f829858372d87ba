#include "ui/panels/hierarchy/debug_report.h"

#include <gtest/gtest.h>

#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/panels/hierarchy/hierarchy_panel.h"

namespace quorble::ui::panels::hierarchy {
namespace {

DebugReportInputs report_fixture() {
  DebugReportInputs in;
  in.entities = 3;
  in.time = 1.5;
  in.playing = true;
  in.app_fps = 59.94;
  in.app_frame_time = 0.0166833;
  in.composition_fps = 30.0;
  in.composition_frame_time = 1.0 / 30.0;
  DebugFrameFigures& f = in.figures;
  f.total_ms = 20.0;
  f.property_ms = 1.0;
  f.prepare_ms = 2.0;
  f.paint_ms = 3.5;
  f.update_frame_ms = 0.25;
  f.render_setup_ms = 2.0;
  f.cache_maintenance_ms = 1.5;
  f.layer_collect_ms = 1.0;
  f.flush_ms = 0.5;
  f.unaccounted_ms = 0.0626;
  f.scene_render_ms = 5.0;
  f.graph_build_ms = 1.0;
  f.ui_total_ms = 3.0;
  f.draw_ui_ms = 1.0;
  f.ui_gpu_ms = 0.5;
  f.render_passes = 4;
  f.draw_calls = 12;
  f.buffer_write_bytes = 2048;
  f.graph_content_nodes = 2;
  f.graph_output_nodes = 1;
  f.preview_cache_hit = false;
  f.preview_cache_lookup_ms = 2.0;
  f.cache_phase_ms[0] = 0.25;
  f.preview_cache_store_ms = 0.125;
  f.idle_encode_ram_entries = 7;
  in.tab_ms = {{editor_state::Tab::Timeline, 2.5}, {editor_state::Tab::ProjectPanel, 0.75}};
  return in;
}

constexpr const char* kGoldenReport =
    "Quorble Debug Report\n"
    "=====================\n"
    "[Composition]\n"
    "entities: 3\n"
    "time: 1.500s\n"
    "playing: true\n"
    "app_fps: 59.94\n"
    "app_frame_time: 16.683ms\n"
    "composition_fps: 30.00\n"
    "composition_frame_time: 33.333ms\n"
    "\n[Frame timing]\n"
    "total: 20.000ms\n"
    "cpu_total: 6.500ms\n"
    "wait_estimate: 13.500ms\n"
    "property: 1.000ms\n"
    "prepare: 2.000ms\n"
    "paint: 3.500ms\n"
    "\n[Frame phases]\n"
    "update_frame: 0.250ms\n"
    "surface_sync: 0.000ms\n"
    "render_setup: 2.000ms\n"
    "  cache_maintenance: 1.500ms\n"
    "  cache_config_sync: 0.000ms\n"
    "  layer_collect: 1.000ms\n"
    "  preview_hash: 0.000ms\n"
    "  geometry_prepare: 0.000ms\n"
    "  precomp_prepare: 0.000ms\n"
    "  render_setup_other: 0.000ms\n"
    "flush: 0.500ms\n"
    "prerender: 0.000ms\n"
    "get_texture: 0.000ms\n"
    "display_wait_estimate: 0.000ms\n"
    "surface_acquire_api: 0.000ms\n"
    "surface_view: 0.000ms\n"
    "encoder_create: 0.000ms\n"
    "submit_present: 0.000ms\n"
    "idle_encode: 0.000ms\n"
    "color_pick: 0.000ms\n"
    "screenshot: 0.000ms\n"
    "render_finalize: 0.000ms\n"
    "unaccounted: 0.063ms\n"
    "\n[Scene / UI phases]\n"
    "scene_render: 5.000ms\n"
    "  graph_build: 1.000ms\n"
    "  graph_sort: 0.000ms\n"
    "  graph_clear: 0.000ms\n"
    "  graph_content: 0.000ms\n"
    "  graph_effect: 0.000ms\n"
    "  graph_output: 0.000ms\n"
    "  graph_composite: 0.000ms\n"
    "  graph_cleanup: 0.000ms\n"
    "  scene_other: 1.875ms\n"
    "ui_total: 3.000ms\n"
    "  draw_ui: 1.000ms\n"
    "  imgui_gpu: 0.500ms\n"
    "  ui_other: 1.500ms\n"
    "\n[Render commands]\n"
    "render_passes: 4\n"
    "draw_calls: 12\n"
    "effect_apply_calls: 0\n"
    "texture_copies: 0\n"
    "bind_groups_created: 0\n"
    "buffers_created: 0\n"
    "buffer_write_calls: 0\n"
    "buffer_write_bytes: 2048\n"
    "normal_batch_layers: 0\n"
    "normal_batch_flushes: 0\n"
    "normal_single_layers: 0\n"
    "\n[Graph nodes]\n"
    "content: 2\n"
    "effect: 0\n"
    "output: 1\n"
    "\n[Preview cache]\n"
    "hit: false\n"
    "lookup: 2.000ms\n"
    "  l1_probe: 0.250ms\n"
    "  l2_probe: 0.000ms\n"
    "  ram_clone: 0.000ms\n"
    "  decode_cpu: 0.000ms\n"
    "  disk_read: 0.000ms\n"
    "  disk_touch: 0.000ms\n"
    "  ram_insert: 0.000ms\n"
    "  gpu_upload: 0.000ms\n"
    "  lookup_other: 1.750ms\n"
    "store: 0.125ms\n"
    "idle_encode_ram_entries: 7\n"
    "idle_encode_disk_entries: 0\n"
    "\n[UI panel times]\n"
    "Timeline: 2.500ms\n"
    "Inspector: 0.000ms\n"
    "Debug: 0.000ms\n"
    "Performance: 0.000ms\n"
    "Graph Editor: 0.000ms\n"
    "Expression: 0.000ms\n"
    "Viewport: 0.000ms\n"
    "Project: 0.750ms\n"
    "Effects: 0.000ms\n"
    "Align: 0.000ms\n"
    "Stagger: 0.000ms\n"
    "UI Lab: 0.000ms\n";

TEST(DebugReport, GoldenReportOfASmallFixture) { EXPECT_EQ(debug_report_text(report_fixture()), kGoldenReport); }

TEST(DebugReport, DerivedPhasesNeverGoNegative) {
  DebugFrameFigures f;
  f.total_ms = 1.0;
  f.property_ms = 5.0;
  f.render_setup_ms = 1.0;
  f.geometry_prepare_ms = 3.0;
  f.preview_cache_lookup_ms = 0.5;
  f.cache_phase_ms[3] = 2.0;
  f.scene_render_ms = 1.0;
  f.graph_effect_ms = 4.0;
  f.ui_total_ms = 1.0;
  f.draw_ui_ms = 2.0;
  EXPECT_EQ(f.wait_estimate_ms(), 0.0);
  EXPECT_EQ(f.render_setup_other_ms(), 0.0);
  EXPECT_EQ(f.cache_lookup_other_ms(), 0.0);
  EXPECT_EQ(f.scene_other_ms(), 0.0);
  EXPECT_EQ(f.ui_other_ms(), 0.0);
}

TEST(DebugReport, ReadsLiveFiguresAndTheSnapshotOfTabTimes) {
  core::Composition composition;
  editor_state::EditorState state;
  state.frame_stats.total_ms = 12.0;
  state.tab_draw_ms[editor_state::Tab::Timeline] = 9.0;
  const std::string before = debug_report(composition, state);
  EXPECT_NE(before.find("total: 12.000ms\n"), std::string::npos);
  // No snapshot yet: every tab shows 0.000.
  EXPECT_NE(before.find("Timeline: 0.000ms\n"), std::string::npos);
  ASSERT_TRUE(refresh_debug_snapshot(state, state.displayed_stats_refreshed_at + kDebugSnapshotInterval));
  EXPECT_NE(debug_report(composition, state).find("Timeline: 9.000ms\n"), std::string::npos);
}

TEST(DebugPanel, SnapshotStaysFrozenFor250Milliseconds) {
  editor_state::EditorState state;
  const auto start = state.displayed_stats_refreshed_at;
  state.frame_stats.total_ms = 5.0;
  state.app_fps = 60.0;
  EXPECT_FALSE(refresh_debug_snapshot(state, start + std::chrono::milliseconds(249)));
  EXPECT_EQ(state.displayed_frame_stats.total_ms, 0.0);
  EXPECT_TRUE(refresh_debug_snapshot(state, start + std::chrono::milliseconds(250)));
  EXPECT_EQ(state.displayed_frame_stats.total_ms, 5.0);
  EXPECT_EQ(state.displayed_app_fps, 60.0);
  state.frame_stats.total_ms = 7.0;
  EXPECT_FALSE(refresh_debug_snapshot(state, start + std::chrono::milliseconds(400)));
  EXPECT_EQ(state.displayed_frame_stats.total_ms, 5.0);
  EXPECT_TRUE(refresh_debug_snapshot(state, start + std::chrono::milliseconds(500)));
  EXPECT_EQ(state.displayed_frame_stats.total_ms, 7.0);
}

TEST(DebugPanel, ResetRetargetsAQueuedSeekAndStops) {
  namespace in = api::session::intent;
  editor_state::EditorState state;
  state.current_time = 3.0;
  state.request_playback(in::Seek{2.0});
  reset_debug_playhead(state);
  ASSERT_EQ(state.playback_intents.size(), 2u);
  EXPECT_EQ(std::get<in::Seek>(state.playback_intents[0]).time, 0.0);
  EXPECT_FALSE(std::get<in::SetPlaying>(state.playback_intents[1]).playing);

  editor_state::EditorState at_zero;
  reset_debug_playhead(at_zero);
  ASSERT_EQ(at_zero.playback_intents.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<in::SetPlaying>(at_zero.playback_intents[0]));
}

TEST(DebugPanel, LinesAndRatesFollowTheirFormats) {
  EXPECT_EQ(debug_tab_time_line("Timeline", 2.5), "    Timeline     :   2.50ms");
  EXPECT_EQ(debug_tab_time_line("Graph Editor", 12.345), "    Graph Editor :  12.35ms");
  EXPECT_EQ(debug_hit_rate(0, 0), 0.0);
  EXPECT_DOUBLE_EQ(debug_hit_rate(1, 3), 25.0);
  EXPECT_EQ(debug_time_level(1.5), 0);
  EXPECT_EQ(debug_time_level(1.51), 1);
  EXPECT_EQ(debug_time_level(4.0), 1);
  EXPECT_EQ(debug_time_level(4.01), 2);
}

}  // namespace
}  // namespace quorble::ui::panels::hierarchy
