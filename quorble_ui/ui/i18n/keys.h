#pragma once

// The fixed text keys of the menus, status bar, preferences, toasts, native
// dialogs and timeline header: a one-byte enumeration whose order (and so
// each discriminant) is fixed, with its key strings.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorble::ui::i18n {

// X(name, key string), in discriminant order.
#define QUORBLE_UI_TEXT_KEYS(X) \
  X(MenuFile, "menu.file") \
  X(MenuComposition, "menu.composition") \
  X(MenuView, "menu.view") \
  X(MenuProxySettings, "menu.proxy_settings") \
  X(MenuPanels, "menu.panels") \
  X(MenuNewProject, "menu.new_project") \
  X(MenuOpenProject, "menu.open_project") \
  X(MenuSaveProject, "menu.save_project") \
  X(MenuSaveProjectAs, "menu.save_project_as") \
  X(MenuImportFile, "menu.import_file") \
  X(MenuExportVideo, "menu.export_video") \
  X(MenuPreferences, "menu.preferences") \
  X(MenuCompositionSettings, "menu.composition_settings") \
  X(MenuResetLayout, "menu.reset_layout") \
  X(MenuSaveLayout, "menu.save_layout") \
  X(MenuLoadLayout, "menu.load_layout") \
  X(MenuEnableProxy, "menu.enable_proxy") \
  X(StatusReady, "status.ready") \
  X(StatusCacheGenerating, "status.cache_generating") \
  X(StatusCacheHourglass, "status.cache_hourglass") \
  X(StatusWhip, "status.whip") \
  X(StatusColorPick, "status.color_pick") \
  X(StatusPathEdit, "status.path_edit") \
  X(StatusPlaying, "status.playing") \
  X(StatusActionScope, "status.action_scope") \
  X(PreferencesTitle, "preferences.title") \
  X(PreferencesInterface, "preferences.interface") \
  X(PreferencesLanguage, "preferences.language") \
  X(PreferencesUiScale, "preferences.ui_scale") \
  X(PreferencesUiScaleAuto, "preferences.ui_scale_auto") \
  X(PreferencesUiScaleHint, "preferences.ui_scale_hint") \
  X(PreferencesReducedMotion, "preferences.reduced_motion") \
  X(LanguageJapanese, "language.japanese") \
  X(LanguageEnglish, "language.english") \
  X(PreferencesVramCache, "preferences.vram_cache") \
  X(PreferencesLayerCacheLimit, "preferences.layer_cache_limit") \
  X(PreferencesPreviewCacheLimit, "preferences.preview_cache_limit") \
  X(PreferencesDiskCacheLimit, "preferences.disk_cache_limit") \
  X(PreferencesPreviewRamCacheEnabled, "preferences.preview_ram_cache_enabled") \
  X(PreferencesPreloadDiskCacheToRam, "preferences.preload_disk_cache_to_ram") \
  X(PreferencesPreviewResolution, "preferences.preview_resolution") \
  X(TimelineRowDensityHint, "timeline.row_density_hint") \
  X(PreferencesCacheStatistics, "preferences.cache_statistics") \
  X(PreferencesCacheStatsUnavailable, "preferences.cache_stats_unavailable") \
  X(PreferencesLayerCacheUsage, "preferences.layer_cache_usage") \
  X(PreferencesPreviewCacheUsage, "preferences.preview_cache_usage") \
  X(ToastTimelineError, "toast.timeline_error") \
  X(ToastCopiedEffects, "toast.copied_effects") \
  X(ToastPastedEffects, "toast.pasted_effects") \
  X(ToastPastedSingleEffect, "toast.pasted_single_effect") \
  X(ToastPasteEffectsFailed, "toast.paste_effects_failed") \
  X(ToastDeletedAllEffects, "toast.deleted_all_effects") \
  X(ToastCopiedSingleEffect, "toast.copied_single_effect") \
  X(ToastRemovedSingleEffect, "toast.removed_single_effect") \
  X(ToastCopiedEasing, "toast.copied_easing") \
  X(ToastPastedEasing, "toast.pasted_easing") \
  X(ToastCreatedReference, "toast.created_reference") \
  X(ToastLanguageChanged, "toast.language_changed") \
  X(ToastOperationError, "toast.operation_error") \
  X(ToastCopyEffectsFailed, "toast.copy_effects_failed") \
  X(ToastRemoveEffectsFailed, "toast.remove_effects_failed") \
  X(ToastCopyEffectFailed, "toast.copy_effect_failed") \
  X(ToastNoKeyframeSelected, "toast.no_keyframe_selected") \
  X(ToastPasteEasingFailed, "toast.paste_easing_failed") \
  X(CommonClose, "common.close") \
  X(StatusExporting, "status.exporting") \
  X(CacheContentTextures, "cache.content_textures") \
  X(CacheProcessedTextures, "cache.processed_textures") \
  X(CacheBindGroups, "cache.bind_groups") \
  X(CacheGeometry, "cache.geometry") \
  X(CacheImages, "cache.images") \
  X(CachePreviewCacheHit, "cache.preview_cache_hit") \
  X(ProxyOriginal, "proxy.original") \
  X(ProxyFullHd, "proxy.full_hd") \
  X(ProxyHalfHd, "proxy.half_hd") \
  X(ProxyQuarterHd, "proxy.quarter_hd") \
  X(ProxyLowRes, "proxy.low_res") \
  X(PanelViewport, "panel.viewport") \
  X(PanelTimeline, "panel.timeline") \
  X(PanelAlign, "panel.align") \
  X(PanelInspector, "panel.inspector") \
  X(PanelDebug, "panel.debug") \
  X(PanelPerformance, "panel.performance") \
  X(PanelProject, "panel.project") \
  X(PanelEffectsLibrary, "panel.effects_library") \
  X(PanelGraphEditor, "panel.graph_editor") \
  X(PanelExpression, "panel.expression") \
  X(PanelScriptEditor, "panel.script_editor") \
  X(DialogOpenProject, "dialog.open_project") \
  X(DialogSaveProject, "dialog.save_project") \
  X(DialogSaveProjectAs, "dialog.save_project_as") \
  X(DialogImportMedia, "dialog.import_media") \
  X(DialogSaveLayout, "dialog.save_layout") \
  X(DialogLoadLayout, "dialog.load_layout") \
  X(FilterProject, "filter.project") \
  X(FilterLayout, "filter.layout") \
  X(FilterMediaFiles, "filter.media_files") \
  X(FilterVideo, "filter.video") \
  X(FilterImages, "filter.images") \
  X(FilterAudio, "filter.audio") \
  X(FilterAllFiles, "filter.all_files") \
  X(QuickEffectTitle, "quick_effect.title") \
  X(QuickEffectHint, "quick_effect.hint") \
  X(QuickEffectNoSelection, "quick_effect.no_selection") \
  X(QuickEffectNoResult, "quick_effect.no_result") \
  X(QuickEffectNoResultDetail, "quick_effect.no_result_detail") \
  X(QuickEffectClearSearch, "quick_effect.clear_search") \
  X(QuickEffectApplyHint, "quick_effect.apply_hint") \
  X(QuickEffectApply, "quick_effect.apply") \
  X(QuickEffectCancel, "quick_effect.cancel") \
  X(QuickEffectTargets, "quick_effect.targets") \
  X(ToastQuickEffectApplied, "toast.quick_effect_applied") \
  X(ToastQuickEffectFailed, "toast.quick_effect_failed") \
  X(MenuHelp, "menu.help") \
  X(MenuAbout, "menu.about") \
  X(AboutTitle, "about.title") \
  X(AboutVersion, "about.version") \
  X(AboutCopyright, "about.copyright") \
  X(AboutOpenSourceLicenses, "about.open_source_licenses") \
  X(AboutOpenSourceDescription, "about.open_source_description") \
  X(TimelineAddLayer, "timeline.add_layer") \
  X(TimelineOpenCompHint, "timeline.open_comp_hint") \
  X(TimelinePlay, "timeline.play") \
  X(TimelinePause, "timeline.pause") \
  X(TimelineZoom, "timeline.zoom") \
  X(TimelineCurves, "timeline.curves") \
  X(TimelineFollowPlayhead, "timeline.follow_playhead") \
  X(TimelineCachePriority, "timeline.cache_priority") \
  X(TimelinePreview, "timeline.preview") \
  X(TimelineWorkArea, "timeline.work_area") \
  X(TimelineShapeSection, "timeline.shape_section") \
  X(TimelineCamera, "timeline.camera")

enum class TextKey : std::uint8_t {
#define QUORBLE_UI_TEXT_KEY_ENUM(name, key) name,
  QUORBLE_UI_TEXT_KEYS(QUORBLE_UI_TEXT_KEY_ENUM)
#undef QUORBLE_UI_TEXT_KEY_ENUM
};

inline constexpr std::size_t kTextKeyCount = 132;

// The key string ("menu.file"); static text.
std::string_view as_str(TextKey key) noexcept;

}  // namespace quorble::ui::i18n
