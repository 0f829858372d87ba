#pragma once

// The keys of the colour theme file, each section's keys in their order in
// the file (the order of the array form and of the missing-key check) with
// the value the built-in theme ships: X(section, key, shipped value).
// Everything per key (the records read from the file, the theme tokens,
// the conversion, the constant tokens) is made from these lists.

#define QUORBLE_THEME_CORE_KEYS(X) \
  X(core, surface_base, "#191919") \
  X(core, surface_panel, "#282828") \
  X(core, surface_raised, "#353535") \
  X(core, surface_overlay, "#343434") \
  X(core, surface_hover, "#3D3D3D") \
  X(core, surface_active, "#454545") \
  X(core, text_primary, "#D7D7D7") \
  X(core, text_secondary, "#AFAFAF") \
  X(core, text_muted, "#7D7D7D") \
  X(core, accent, "#7CACFF") \
  X(core, accent_subtle, "#7CACFF30") \
  X(core, primary_action, "#3674BB") \
  X(core, accent_selection, "#FFFFFF1C") \
  X(core, selection_fill, "#FFFFFF22") \
  X(core, selection_stroke, "#F2F2F2") \
  X(core, border_subtle, "#373737") \
  X(core, border_strong, "#505050") \
  X(core, divider_subtle, "#FFFFFF08") \
  X(core, success, "#64C878") \
  X(core, warning, "#F0C85A") \
  X(core, error, "#F07878") \
  X(core, info, "#78B4FF") \
  X(core, row_selected_bg, "#FFFFFF22") \
  X(core, row_selected_bar, "#EBEBEB") \
  X(core, row_hover_bg, "#FFFFFF12") \
  X(core, row_alt_bg, "#FFFFFF08") \
  X(core, section_header_bg, "#303030") \
  X(core, section_header_text, "#D6D6D6") \
  X(core, input_bg, "#202020") \
  X(core, input_bg_hovered, "#252525") \
  X(core, input_stroke, "#00000000") \
  X(core, input_stroke_focused, "#787878") \
  X(core, icon_default, "#C8C8C8") \
  X(core, icon_muted, "#525252") \
  X(core, icon_active, "#F5F5F5") \
  X(core, timeline_layer_bg, "#222222") \
  X(core, timeline_property_bg, "#2d2d2d") \
  X(core, timeline_keyframe_default, "#D7DCE2") \
  X(core, timeline_keyframe_selected, "#FFDA4A") \
  X(core, timeline_playhead, "#F8F8F8") \
  X(core, signal_active, "#d0b245") \
  X(core, signal_attention, "#FF8282") \
  X(core, canvas_handle, "#00FFFF") \
  X(core, canvas_handle_active, "#FFC800") \
  X(core, canvas_overlay, "#FFFFFF")

#define QUORBLE_THEME_TIMELINE_KEYS(X) \
  X(timeline, playhead_fill, "#EBEBEB78") \
  X(timeline, loop_region_fill, "#64C87838") \
  X(timeline, loop_region_stroke, "#64C878") \
  X(timeline, loop_label, "#64C878") \
  X(timeline, work_area_bg, "#303030") \
  X(timeline, marquee_fill, "#FFFFFF18") \
  X(timeline, marquee_stroke, "#F5F5F5") \
  X(timeline, layer_bar_selected, "#84E0A6") \
  X(timeline, layer_bar_default, "#58BE84") \
  X(timeline, precomp_bar_selected, "#d6ce61") \
  X(timeline, precomp_bar_default, "#d6b641") \
  X(timeline, audio_duration_bg, "#56A868") \
  X(timeline, video_duration_bg, "#4FA875") \
  X(timeline, cache_disk, "#589CEE") \
  X(timeline, cache_gpu, "#EEB242") \
  X(timeline, cache_ram, "#58D67E")

#define QUORBLE_THEME_VIEWPORT_KEYS(X) \
  X(viewport, checkerboard, "#1B1B1B") \
  X(viewport, selection_stroke_hovered, "#7CACFF")

#define QUORBLE_THEME_PATH_EDITOR_KEYS(X) \
  X(path_editor, point_default, "#FFFFFF") \
  X(path_editor, segment_default, "#FFD54F")

#define QUORBLE_THEME_EXPRESSION_KEYS(X) \
  X(expression, link, "#96B4DC") \
  X(expression, error, "#FF6464") \
  X(expression, success, "#64C864")

#define QUORBLE_THEME_TOAST_KEYS(X) \
  X(toast, info_bg, "#28375A") \
  X(toast, info_stroke, "#5A82DC") \
  X(toast, success_bg, "#205236") \
  X(toast, success_stroke, "#5ADC96") \
  X(toast, warning_bg, "#5F4E1E") \
  X(toast, warning_stroke, "#F0C85A") \
  X(toast, error_bg, "#6E2D2D") \
  X(toast, error_stroke, "#F07878")

#define QUORBLE_THEME_STATUS_KEYS(X) \
  X(status, whip, "#e3c74a") \
  X(status, color_pick, "#AADCFF") \
  X(status, path_edit, "#DCBEFF")

#define QUORBLE_THEME_CACHE_BAR_KEYS(X) \
  X(cache_bar, track_bg, "#3E3E3E") \
  X(cache_bar, layer_ok, "#3296DC") \
  X(cache_bar, layer_critical, "#F07878") \
  X(cache_bar, preview_ok, "#32C864") \
  X(cache_bar, preview_critical, "#DC3232")

#define QUORBLE_THEME_COMMAND_PALETTE_KEYS(X) \
  X(command_palette, overlay, "#00000096")

#define QUORBLE_THEME_CONTEXT_MENU_KEYS(X) \
  X(context_menu, background, "#2F2F2FF5")

// The ten sections in the order of the theme file and of ThemeColorConfig:
// X(section, record of texts, record of colours, key list).
#define QUORBLE_THEME_SECTIONS(X) \
  X(core, CoreColors, CoreTokens, QUORBLE_THEME_CORE_KEYS) \
  X(timeline, TimelineColors, TimelineTokens, QUORBLE_THEME_TIMELINE_KEYS) \
  X(viewport, ViewportColors, ViewportTokens, QUORBLE_THEME_VIEWPORT_KEYS) \
  X(path_editor, PathEditorColors, PathEditorTokens, QUORBLE_THEME_PATH_EDITOR_KEYS) \
  X(expression, ExpressionColors, ExpressionTokens, QUORBLE_THEME_EXPRESSION_KEYS) \
  X(toast, ToastColors, ToastTokens, QUORBLE_THEME_TOAST_KEYS) \
  X(status, StatusColors, StatusTokens, QUORBLE_THEME_STATUS_KEYS) \
  X(cache_bar, CacheBarColors, CacheBarTokens, QUORBLE_THEME_CACHE_BAR_KEYS) \
  X(command_palette, CommandPaletteColors, CommandPaletteTokens, QUORBLE_THEME_COMMAND_PALETTE_KEYS) \
  X(context_menu, ContextMenuColors, ContextMenuTokens, QUORBLE_THEME_CONTEXT_MENU_KEYS)

// The [core] colours in the order the theme tokens hold and convert them,
// which differs from their order in the file: the tokens keep the order in
// which the palette grew.
#define QUORBLE_THEME_CORE_TOKEN_ORDER(X) \
  X(core, surface_base) \
  X(core, surface_panel) \
  X(core, surface_raised) \
  X(core, surface_overlay) \
  X(core, surface_hover) \
  X(core, surface_active) \
  X(core, text_primary) \
  X(core, text_secondary) \
  X(core, text_muted) \
  X(core, accent) \
  X(core, accent_subtle) \
  X(core, primary_action) \
  X(core, border_subtle) \
  X(core, border_strong) \
  X(core, success) \
  X(core, warning) \
  X(core, error) \
  X(core, info) \
  X(core, selection_fill) \
  X(core, selection_stroke) \
  X(core, row_selected_bg) \
  X(core, row_selected_bar) \
  X(core, row_hover_bg) \
  X(core, row_alt_bg) \
  X(core, section_header_bg) \
  X(core, section_header_text) \
  X(core, input_bg) \
  X(core, input_bg_hovered) \
  X(core, input_stroke) \
  X(core, input_stroke_focused) \
  X(core, icon_default) \
  X(core, icon_muted) \
  X(core, icon_active) \
  X(core, divider_subtle) \
  X(core, timeline_layer_bg) \
  X(core, timeline_property_bg) \
  X(core, timeline_keyframe_default) \
  X(core, timeline_keyframe_selected) \
  X(core, timeline_playhead) \
  X(core, accent_selection) \
  X(core, signal_active) \
  X(core, signal_attention) \
  X(core, canvas_handle) \
  X(core, canvas_handle_active) \
  X(core, canvas_overlay)
