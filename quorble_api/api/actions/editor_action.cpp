#include "api/actions/editor_action.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace quorble::api::actions {

namespace {

// A broken invariant of the static table is a defect of the program, not a
// runtime condition: stop with a short message.
[[noreturn]] void stop(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

EditorActionDescriptor row(EditorAction action, std::string_view id, std::string_view label,
                           std::vector<std::string_view> hotkeys, ActionScope scope, ActionCategory category,
                           ActionNeed needs, std::uint8_t palette, bool repeatable, bool marked,
                           std::optional<MenuPlacement> menu, std::vector<std::string_view> keywords) {
  EditorActionDescriptor d;
  d.scope = std::move(scope);
  d.label_key = "action." + std::string(id) + ".label";
  d.description_key = "action." + std::string(id) + ".description";
  d.english_label = label;
  d.default_hotkeys = std::move(hotkeys);
  d.keywords = std::move(keywords);
  d.menu = menu;
  d.repeatable = repeatable;
  d.marked = marked;
  d.palette = palette;
  d.needs = needs;
  d.category = category;
  d.action = action;
  return d;
}

const std::vector<EditorActionDescriptor>& table() {
  static const std::vector<EditorActionDescriptor> descriptors = [] {
    const auto panels_of = [](std::vector<std::uint8_t> list) { return ActionScope::panels_of(std::move(list)); };
    return std::vector<EditorActionDescriptor>{
    row(EditorAction::NewProject, "new_project", "New Project", {"Cmd+N"}, ActionScope::global(), ActionCategory::FileEdit, ActionNeed::None, 1, false, true, MenuPlacement{0, 0, 10}, {"新規", "作成", "shinki purojekuto"}),
    row(EditorAction::OpenProject, "open_project", "Open Project…", {"Cmd+O"}, ActionScope::global(), ActionCategory::FileEdit, ActionNeed::None, 1, false, true, MenuPlacement{0, 0, 20}, {"開く", "プロジェクトを開く", "hiraku"}),
    row(EditorAction::NewComposition, "new_composition", "New Composition…", {"Cmd+Alt+N"}, ActionScope::global(), ActionCategory::FileEdit, ActionNeed::None, 1, false, false, MenuPlacement{2, 0, 10}, {"新規コンポジション", "コンポジション", "shinki konpojishon"}),
    row(EditorAction::Save, "save", "Save Project", {"Cmd+S"}, ActionScope::global(), ActionCategory::FileEdit, ActionNeed::None, 1, false, false, MenuPlacement{0, 1, 10}, {"保存", "hozon"}),
    row(EditorAction::SaveAs, "save_as", "Save Project As…", {"Cmd+Shift+S"}, ActionScope::global(), ActionCategory::FileEdit, ActionNeed::None, 1, false, false, MenuPlacement{0, 1, 20}, {"別名で保存", "betsumei de hozon"}),
    row(EditorAction::SaveForSharing, "save_for_sharing", "Save for Sharing…", {}, ActionScope::global(), ActionCategory::FileEdit, ActionNeed::None, 1, false, false, MenuPlacement{0, 1, 30}, {"共有", "パッケージ", "kyouyuu", "package"}),
    row(EditorAction::ImportMedia, "import_media", "Import Media…", {"Cmd+I"}, ActionScope::global(), ActionCategory::FileEdit, ActionNeed::None, 1, false, false, MenuPlacement{0, 2, 10}, {"読み込み", "インポート", "yomikomi", "import"}),
    row(EditorAction::ExportVideo, "export_video", "Export Video…", {"Cmd+E"}, ActionScope::global(), ActionCategory::FileEdit, ActionNeed::None, 1, false, false, MenuPlacement{0, 3, 10}, {"書き出し", "エクスポート", "kakidashi", "render"}),
    row(EditorAction::Preferences, "preferences", "Preferences…", {"Cmd+,"}, ActionScope::global(), ActionCategory::View, ActionNeed::None, 1, false, false, MenuPlacement{3, 3, 10}, {"環境設定", "設定", "settei", "settings"}),
    row(EditorAction::KeyboardShortcuts, "keyboard_shortcuts", "Keyboard Shortcuts…", {}, ActionScope::global(), ActionCategory::View, ActionNeed::None, 1, false, false, MenuPlacement{3, 3, 20}, {"ショートカット", "キー割り当て", "hotkeys", "keybindings"}),
    row(EditorAction::ExportDiagnostics, "export_diagnostics", "Export Diagnostics…", {}, ActionScope::global(), ActionCategory::View, ActionNeed::None, 1, false, false, std::nullopt, {"診断", "サポート", "shindan", "support"}),
    row(EditorAction::CompositionSettings, "composition_settings", "Composition Settings…", {}, ActionScope::global(), ActionCategory::View, ActionNeed::None, 1, false, false, MenuPlacement{2, 0, 20}, {"コンポジション設定", "konpojishon settei"}),
    row(EditorAction::ResetWorkspace, "reset_workspace", "Reset Workspace", {}, ActionScope::global(), ActionCategory::View, ActionNeed::None, 1, false, false, MenuPlacement{3, 2, 10}, {"ワークスペースをリセット", "レイアウト", "workspace", "layout"}),
    row(EditorAction::ShowCommandPalette, "show_command_palette", "Show Command Palette", {"Cmd+Shift+P"}, ActionScope::global(), ActionCategory::View, ActionNeed::None, 0, false, false, MenuPlacement{3, 0, 10}, {"コマンドパレット", "komando paretto"}),
    row(EditorAction::ShowQuickEffectPalette, "show_quick_effect_palette", "Search Effects", {"Cmd+K"}, ActionScope::global(), ActionCategory::View, ActionNeed::None, 0, false, false, std::nullopt, {"エフェクト検索", "efekuto kensaku"}),
    row(EditorAction::ShowProjectPanel, "show_project_panel", "Show Project Panel", {}, ActionScope::global(), ActionCategory::View, ActionNeed::None, 1, false, false, MenuPlacement{3, 1, 10}, {"プロジェクトパネル", "purojekuto paneru"}),
    row(EditorAction::ShowViewportPanel, "show_viewport_panel", "Show Viewport Panel", {}, ActionScope::global(), ActionCategory::View, ActionNeed::None, 1, false, false, MenuPlacement{3, 1, 20}, {"ビューポート", "プレビュー", "preview"}),
    row(EditorAction::ShowTimelinePanel, "show_timeline_panel", "Show Timeline Panel", {}, ActionScope::global(), ActionCategory::View, ActionNeed::None, 1, false, false, MenuPlacement{3, 1, 30}, {"タイムライン", "taimurain"}),
    row(EditorAction::ShowInspectorPanel, "show_inspector_panel", "Show Inspector Panel", {}, ActionScope::global(), ActionCategory::View, ActionNeed::None, 1, false, false, MenuPlacement{3, 1, 40}, {"インスペクター", "プロパティ", "properties"}),
    row(EditorAction::ShowAlignmentPanel, "show_alignment_panel", "Show Align Panel", {}, ActionScope::global(), ActionCategory::View, ActionNeed::None, 1, false, false, MenuPlacement{3, 1, 50}, {"整列", "seiretsu", "align"}),
    row(EditorAction::ShowLayerStaggerPanel, "show_layer_stagger_panel", "Show Sequence Layers Panel", {}, ActionScope::global(), ActionCategory::View, ActionNeed::None, 1, false, false, MenuPlacement{3, 1, 60}, {"レイヤースタガー", "時間差", "ワークスペース", "workspace", "レイヤースタガーパネルを表示", "Show Layer Stagger Panel", "reiyaa no shiikensu no hyouji"}),
    row(EditorAction::ShowEffectsPanel, "show_effects_panel", "Show Effects Library", {}, ActionScope::global(), ActionCategory::View, ActionNeed::None, 1, false, false, MenuPlacement{3, 1, 70}, {"エフェクトライブラリ", "efekuto"}),
    row(EditorAction::ShowGraphEditorPanel, "show_graph_editor_panel", "Show Graph Editor Panel", {}, ActionScope::global(), ActionCategory::View, ActionNeed::None, 1, false, false, MenuPlacement{3, 1, 80}, {"グラフエディター", "イージング", "easing"}),
    row(EditorAction::ShowExpressionPanel, "show_expression_panel", "Show Expression Panel", {}, ActionScope::global(), ActionCategory::View, ActionNeed::None, 1, false, false, MenuPlacement{3, 1, 90}, {"エクスプレッション", "式", "ekusupuresshon"}),
    row(EditorAction::ShowScriptEditorPanel, "show_script_editor_panel", "Show Script Editor Panel", {}, ActionScope::global(), ActionCategory::View, ActionNeed::None, 1, false, false, MenuPlacement{3, 1, 100}, {"スクリプト", "Lua", "sukuriputo"}),
    row(EditorAction::ShowPerformancePanel, "show_performance_panel", "Show Performance Panel", {}, ActionScope::global(), ActionCategory::View, ActionNeed::None, 1, false, false, MenuPlacement{3, 1, 110}, {"パフォーマンス", "性能", "pafoomansu"}),
    row(EditorAction::PrecomposeSelected, "precompose_selected", "Pre-compose…", {"Cmd+Shift+C"}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::LayerEditing, ActionNeed::Selection, 2, false, false, MenuPlacement{2, 1, 10}, {"プリコンポーズ", "purikonpoozu", "precomp"}),
    row(EditorAction::AddCameraLayer, "add_camera_layer", "Add Camera Layer", {}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::LayerEditing, ActionNeed::Composition, 2, false, false, std::nullopt, {"カメラ", "kamera"}),
    row(EditorAction::AddRectangleLayer, "add_rectangle_layer", "Add Rectangle Layer", {}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::LayerEditing, ActionNeed::Composition, 2, false, false, std::nullopt, {"長方形", "矩形", "chouhoukei"}),
    row(EditorAction::AddCircleLayer, "add_circle_layer", "Add Circle Layer", {}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::LayerEditing, ActionNeed::Composition, 2, false, false, std::nullopt, {"円", "楕円", "en", "ellipse"}),
    row(EditorAction::AddStarLayer, "add_star_layer", "Add Star Layer", {}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::LayerEditing, ActionNeed::Composition, 2, false, false, std::nullopt, {"星", "スター", "hoshi"}),
    row(EditorAction::AddPolygonLayer, "add_polygon_layer", "Add Polygon Layer", {}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::LayerEditing, ActionNeed::Composition, 2, false, false, std::nullopt, {"多角形", "ポリゴン", "takakkei"}),
    row(EditorAction::AddPathLayer, "add_path_layer", "Add Path Layer", {}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::LayerEditing, ActionNeed::Composition, 2, false, false, std::nullopt, {"パス", "シェイプ", "pasu"}),
    row(EditorAction::AddSolidLayer, "add_solid_layer", "Add Solid Layer", {"Cmd+Y"}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::LayerEditing, ActionNeed::Composition, 2, false, false, std::nullopt, {"平面", "ソリッド", "heimen"}),
    row(EditorAction::AddTextLayer, "add_text_layer", "Add Text Layer", {}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::LayerEditing, ActionNeed::Composition, 2, false, false, std::nullopt, {"テキスト", "文字", "tekisuto"}),
    row(EditorAction::AddImageLayer, "add_image_layer", "Add Image Layer", {}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::LayerEditing, ActionNeed::Composition, 2, false, false, std::nullopt, {"画像", "gazou"}),
    row(EditorAction::AddVideoLayer, "add_video_layer", "Add Video Layer", {}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::LayerEditing, ActionNeed::Composition, 2, false, false, std::nullopt, {"動画", "ビデオ", "douga"}),
    row(EditorAction::AddAudioLayer, "add_audio_layer", "Add Audio Layer", {}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::LayerEditing, ActionNeed::Composition, 2, false, false, std::nullopt, {"音声", "オーディオ", "onsei"}),
    row(EditorAction::AddParticleLayer, "add_particle_layer", "Add Particle Layer", {}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::LayerEditing, ActionNeed::Composition, 2, false, false, std::nullopt, {"パーティクル", "paatikuru"}),
    row(EditorAction::AddAdjustmentLayer, "add_adjustment_layer", "Add Adjustment Layer", {}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::LayerEditing, ActionNeed::Composition, 2, false, false, std::nullopt, {"調整レイヤー", "chousei reiyaa"}),
    row(EditorAction::AddPrecompositionLayer, "add_precomposition_layer", "Add Precomposition Layer", {}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::LayerEditing, ActionNeed::Composition, 2, false, false, std::nullopt, {"プリコンポジション", "purikonpojishon"}),
    row(EditorAction::AddNullLayer, "add_null_layer", "Add Null Layer", {}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::LayerEditing, ActionNeed::Composition, 2, false, false, std::nullopt, {"ヌル", "ヌルオブジェクト", "nuru"}),
    row(EditorAction::Undo, "undo", "Undo", {"Cmd+Z"}, ActionScope::independent(), ActionCategory::FileEdit, ActionNeed::None, 0, false, false, MenuPlacement{1, 0, 10}, {"取り消し", "torikeshi"}),
    row(EditorAction::Redo, "redo", "Redo", {"Cmd+Shift+Z"}, ActionScope::independent(), ActionCategory::FileEdit, ActionNeed::None, 0, false, false, MenuPlacement{1, 0, 20}, {"やり直し", "yarinaoshi"}),
    row(EditorAction::Copy, "copy", "Copy", {"Cmd+C"}, panels_of(std::vector<std::uint8_t>{2, 1, 6}), ActionCategory::Clipboard, ActionNeed::None, 0, false, false, MenuPlacement{1, 1, 10}, {"コピー", "kopii"}),
    row(EditorAction::Cut, "cut", "Cut", {"Cmd+X"}, panels_of(std::vector<std::uint8_t>{2, 1, 6}), ActionCategory::Clipboard, ActionNeed::None, 0, false, false, MenuPlacement{1, 1, 20}, {"カット", "切り取り", "kiritori"}),
    row(EditorAction::Paste, "paste", "Paste", {"Cmd+V"}, panels_of(std::vector<std::uint8_t>{2, 1, 6}), ActionCategory::Clipboard, ActionNeed::None, 0, false, false, MenuPlacement{1, 1, 30}, {"貼り付け", "ペースト", "haritsuke"}),
    row(EditorAction::Duplicate, "duplicate", "Duplicate", {"Cmd+D"}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::Clipboard, ActionNeed::None, 0, false, false, MenuPlacement{1, 1, 40}, {"複製", "fukusei"}),
    row(EditorAction::Delete, "delete", "Delete", {"Delete", "Backspace"}, panels_of(std::vector<std::uint8_t>{0, 2, 1, 6}), ActionCategory::Clipboard, ActionNeed::None, 0, false, true, MenuPlacement{1, 1, 50}, {"削除", "sakujo"}),
    row(EditorAction::TogglePlayback, "toggle_playback", "Play/Pause", {"Space"}, ActionScope::independent(), ActionCategory::Playback, ActionNeed::None, 0, false, false, std::nullopt, {"再生", "一時停止", "saisei", "play", "pause"}),
    row(EditorAction::TrimStart, "trim_start", "Trim Start", {"Alt+["}, panels_of(std::vector<std::uint8_t>{2}), ActionCategory::LayerEditing, ActionNeed::None, 2, false, false, std::nullopt, {"トリム", "開始", "torimu"}),
    row(EditorAction::TrimEnd, "trim_end", "Trim End", {"Alt+]"}, panels_of(std::vector<std::uint8_t>{2}), ActionCategory::LayerEditing, ActionNeed::None, 2, false, false, std::nullopt, {"トリム", "終了", "torimu"}),
    row(EditorAction::SeekForward, "seek_forward", "Next Frame", {"ArrowRight", "PageDown"}, panels_of(std::vector<std::uint8_t>{2}), ActionCategory::Playback, ActionNeed::None, 0, true, false, std::nullopt, {"次のフレーム", "tsugi no fureemu"}),
    row(EditorAction::SeekBackward, "seek_backward", "Previous Frame", {"ArrowLeft", "PageUp"}, panels_of(std::vector<std::uint8_t>{2}), ActionCategory::Playback, ActionNeed::None, 0, true, false, std::nullopt, {"前のフレーム", "mae no fureemu"}),
    row(EditorAction::SeekToStart, "seek_to_start", "Go to Start", {"Home"}, panels_of(std::vector<std::uint8_t>{2}), ActionCategory::Playback, ActionNeed::None, 0, false, false, std::nullopt, {"先頭へ", "sentou"}),
    row(EditorAction::SeekToEnd, "seek_to_end", "Go to End", {"End"}, panels_of(std::vector<std::uint8_t>{2}), ActionCategory::Playback, ActionNeed::None, 0, false, false, std::nullopt, {"末尾へ", "matsubi"}),
    row(EditorAction::NextKeyframe, "next_keyframe", "Next Keyframe", {"K"}, panels_of(std::vector<std::uint8_t>{2}), ActionCategory::Playback, ActionNeed::None, 0, true, false, std::nullopt, {"次のキーフレーム", "kiifureemu"}),
    row(EditorAction::PrevKeyframe, "prev_keyframe", "Previous Keyframe", {"J"}, panels_of(std::vector<std::uint8_t>{2}), ActionCategory::Playback, ActionNeed::None, 0, true, false, std::nullopt, {"前のキーフレーム", "kiifureemu"}),
    row(EditorAction::GoToInPoint, "go_to_in_point", "Go to In Point", {"I"}, panels_of(std::vector<std::uint8_t>{2}), ActionCategory::InOutPoints, ActionNeed::None, 0, false, false, std::nullopt, {"インポイント", "in point"}),
    row(EditorAction::GoToOutPoint, "go_to_out_point", "Go to Out Point", {"O"}, panels_of(std::vector<std::uint8_t>{2}), ActionCategory::InOutPoints, ActionNeed::None, 0, false, false, std::nullopt, {"アウトポイント", "out point"}),
    row(EditorAction::AlignStart, "align_start", "Align Start to Playhead", {"["}, panels_of(std::vector<std::uint8_t>{2}), ActionCategory::LayerEditing, ActionNeed::None, 2, false, false, std::nullopt, {"開始を揃える", "soroeru"}),
    row(EditorAction::AlignEnd, "align_end", "Align End to Playhead", {"]"}, panels_of(std::vector<std::uint8_t>{2}), ActionCategory::LayerEditing, ActionNeed::None, 2, false, false, std::nullopt, {"終了を揃える", "soroeru"}),
    row(EditorAction::SplitLayer, "split_layer", "Split Layer", {"Cmd+Shift+D"}, panels_of(std::vector<std::uint8_t>{2}), ActionCategory::LayerEditing, ActionNeed::None, 2, false, false, std::nullopt, {"分割", "レイヤーを分割", "bunkatsu"}),
    row(EditorAction::NextTenFrames, "next_ten_frames", "Next 10 Frames", {"Shift+PageDown", "Shift+ArrowRight"}, panels_of(std::vector<std::uint8_t>{2}), ActionCategory::Playback, ActionNeed::None, 0, true, false, std::nullopt, {"10フレーム進む", "juu fureemu"}),
    row(EditorAction::PrevTenFrames, "prev_ten_frames", "Previous 10 Frames", {"Shift+PageUp", "Shift+ArrowLeft"}, panels_of(std::vector<std::uint8_t>{2}), ActionCategory::Playback, ActionNeed::None, 0, true, false, std::nullopt, {"10フレーム戻る", "juu fureemu"}),
    row(EditorAction::EasyEase, "easy_ease", "Easy Ease", {"F9"}, panels_of(std::vector<std::uint8_t>{2, 6}), ActionCategory::Keyframes, ActionNeed::None, 2, false, false, std::nullopt, {"イージーイーズ", "easing"}),
    row(EditorAction::EasyEaseIn, "easy_ease_in", "Easy Ease In", {"Shift+F9"}, panels_of(std::vector<std::uint8_t>{2, 6}), ActionCategory::Keyframes, ActionNeed::None, 2, false, false, std::nullopt, {"イーズイン", "easing"}),
    row(EditorAction::EasyEaseOut, "easy_ease_out", "Easy Ease Out", {"Cmd+Shift+F9"}, panels_of(std::vector<std::uint8_t>{2, 6}), ActionCategory::Keyframes, ActionNeed::None, 2, false, false, std::nullopt, {"イーズアウト", "easing"}),
    row(EditorAction::ShowAnimatedProperties, "show_animated_properties", "Expand/Collapse Layer Properties", {"U"}, panels_of(std::vector<std::uint8_t>{2}), ActionCategory::LayerEditing, ActionNeed::None, 0, false, false, std::nullopt, {"アニメーション", "プロパティを表示", "animeeshon"}),
    row(EditorAction::CenterAnchorPoint, "center_anchor_point", "Center Anchor Point in Content", {"Cmd+Alt+Home"}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::View, ActionNeed::None, 2, false, false, std::nullopt, {"アンカーポイント", "中心", "ankaa pointo"}),
    row(EditorAction::CenterLayerInView, "center_layer_in_view", "Center Layer", {"Cmd+Home"}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::View, ActionNeed::None, 2, false, false, std::nullopt, {"中央", "レイヤーを中央に", "chuuou"}),
    row(EditorAction::SetInPoint, "set_in_point", "Set In Point", {"B"}, panels_of(std::vector<std::uint8_t>{2}), ActionCategory::InOutPoints, ActionNeed::Composition, 2, false, false, std::nullopt, {"インポイントを設定", "ループ開始", "loop in"}),
    row(EditorAction::SetOutPoint, "set_out_point", "Set Out Point", {"N"}, panels_of(std::vector<std::uint8_t>{2}), ActionCategory::InOutPoints, ActionNeed::Composition, 2, false, false, std::nullopt, {"アウトポイントを設定", "ループ終了", "loop out"}),
    row(EditorAction::ToggleLoop, "toggle_loop", "Toggle Loop Playback", {}, panels_of(std::vector<std::uint8_t>{2}), ActionCategory::Playback, ActionNeed::Composition, 0, false, false, std::nullopt, {"ループ", "ruupu"}),
    row(EditorAction::SelectAll, "select_all", "Select All", {"Cmd+A"}, panels_of(std::vector<std::uint8_t>{0, 2, 1, 6}), ActionCategory::FileEdit, ActionNeed::None, 0, false, false, MenuPlacement{1, 2, 10}, {"すべて選択", "subete sentaku"}),
    row(EditorAction::DeselectAll, "deselect_all", "Deselect All", {"Cmd+Shift+A"}, panels_of(std::vector<std::uint8_t>{0, 2, 1, 6}), ActionCategory::FileEdit, ActionNeed::None, 0, false, false, MenuPlacement{1, 2, 20}, {"選択解除", "sentaku kaijo"}),
    row(EditorAction::AddKeyframe, "add_keyframe", "Add Keyframe", {}, panels_of(std::vector<std::uint8_t>{2}), ActionCategory::Keyframes, ActionNeed::None, 2, false, false, std::nullopt, {"キーフレームを追加", "kiifureemu tsuika"}),
    row(EditorAction::ToggleVisibility, "toggle_visibility", "Toggle Layer Visibility", {}, panels_of(std::vector<std::uint8_t>{2, 1, 3}), ActionCategory::LayerEditing, ActionNeed::Selection, 2, false, false, std::nullopt, {"表示", "非表示", "hyouji"}),
    row(EditorAction::ToggleSolo, "toggle_solo", "Toggle Layer Solo", {}, panels_of(std::vector<std::uint8_t>{2, 1, 3}), ActionCategory::LayerEditing, ActionNeed::Selection, 2, false, false, std::nullopt, {"ソロ", "soro"}),
    row(EditorAction::ZoomIn, "zoom_in", "Zoom In", {"=", "Shift+Plus"}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::View, ActionNeed::None, 0, true, false, std::nullopt, {"拡大", "kakudai"}),
    row(EditorAction::ZoomOut, "zoom_out", "Zoom Out", {"-"}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::View, ActionNeed::None, 0, true, false, std::nullopt, {"縮小", "shukushou"}),
    row(EditorAction::FitToView, "fit_to_view", "Reset View", {"Phys+Shift+Slash", "Cmd+Alt+Phys+Digit0"}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::View, ActionNeed::None, 1, false, false, std::nullopt, {"全体表示", "リセット", "fit"}),
    row(EditorAction::SelectTool, "select_tool", "Selection Tool", {"V"}, ActionScope::independent(), ActionCategory::View, ActionNeed::None, 0, false, false, std::nullopt, {"tool ツール"}),
    row(EditorAction::HandTool, "hand_tool", "Hand Tool", {"H"}, ActionScope::independent(), ActionCategory::View, ActionNeed::None, 0, false, false, std::nullopt, {"tool ツール"}),
    row(EditorAction::TextTool, "text_tool", "Text Tool", {"Cmd+T"}, ActionScope::independent(), ActionCategory::View, ActionNeed::None, 0, false, false, std::nullopt, {"tool ツール"}),
    row(EditorAction::PenTool, "pen_tool", "Pen Tool", {"G"}, ActionScope::independent(), ActionCategory::View, ActionNeed::None, 0, false, false, std::nullopt, {"tool ツール"}),
    row(EditorAction::RectangleTool, "rectangle_tool", "Rectangle Tool", {"Q"}, ActionScope::independent(), ActionCategory::View, ActionNeed::None, 0, false, false, std::nullopt, {"tool ツール"}),
    row(EditorAction::EllipseTool, "ellipse_tool", "Ellipse Tool", {"Shift+Q"}, ActionScope::independent(), ActionCategory::View, ActionNeed::None, 0, false, false, std::nullopt, {"tool ツール"}),
    row(EditorAction::StarTool, "star_tool", "Star Tool", {}, ActionScope::independent(), ActionCategory::View, ActionNeed::None, 0, false, false, std::nullopt, {"tool ツール"}),
    row(EditorAction::PolygonTool, "polygon_tool", "Polygon Tool", {}, ActionScope::independent(), ActionCategory::View, ActionNeed::None, 0, false, false, std::nullopt, {"tool ツール"}),
    row(EditorAction::ActualSize, "actual_size", "Actual Pixels", {"/"}, panels_of(std::vector<std::uint8_t>{1}), ActionCategory::View, ActionNeed::None, 1, false, false, std::nullopt, {"", "実ピクセルで表示", "pikuseru toubai"}),
    row(EditorAction::ToggleSnapping, "toggle_snapping", "Toggle Snapping", {"Shift+S"}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::View, ActionNeed::None, 1, false, false, std::nullopt, {"スナップ", "sunappu"}),
    row(EditorAction::ToggleLayerControls, "toggle_layer_controls", "Toggle Layer Controls", {"Cmd+Shift+H"}, panels_of(std::vector<std::uint8_t>{2, 1}), ActionCategory::View, ActionNeed::None, 1, false, false, std::nullopt, {"レイヤーコントロール", "ハンドル", "handles"}),
    row(EditorAction::NudgeLeft, "nudge_left", "Move Left 1 px", {"ArrowLeft"}, panels_of(std::vector<std::uint8_t>{1}), ActionCategory::LayerEditing, ActionNeed::Selection, 0, true, false, std::nullopt, {"移動 nudge"}),
    row(EditorAction::NudgeRight, "nudge_right", "Move Right 1 px", {"ArrowRight"}, panels_of(std::vector<std::uint8_t>{1}), ActionCategory::LayerEditing, ActionNeed::Selection, 0, true, false, std::nullopt, {"移動 nudge"}),
    row(EditorAction::NudgeUp, "nudge_up", "Move Up 1 px", {"ArrowUp"}, panels_of(std::vector<std::uint8_t>{1}), ActionCategory::LayerEditing, ActionNeed::Selection, 0, true, false, std::nullopt, {"移動 nudge"}),
    row(EditorAction::NudgeDown, "nudge_down", "Move Down 1 px", {"ArrowDown"}, panels_of(std::vector<std::uint8_t>{1}), ActionCategory::LayerEditing, ActionNeed::Selection, 0, true, false, std::nullopt, {"移動 nudge"}),
    row(EditorAction::NudgeLeftTen, "nudge_left_ten", "Move Left 10 px", {"Shift+ArrowLeft"}, panels_of(std::vector<std::uint8_t>{1}), ActionCategory::LayerEditing, ActionNeed::Selection, 0, true, false, std::nullopt, {"移動 nudge"}),
    row(EditorAction::NudgeRightTen, "nudge_right_ten", "Move Right 10 px", {"Shift+ArrowRight"}, panels_of(std::vector<std::uint8_t>{1}), ActionCategory::LayerEditing, ActionNeed::Selection, 0, true, false, std::nullopt, {"移動 nudge"}),
    row(EditorAction::NudgeUpTen, "nudge_up_ten", "Move Up 10 px", {"Shift+ArrowUp"}, panels_of(std::vector<std::uint8_t>{1}), ActionCategory::LayerEditing, ActionNeed::Selection, 0, true, false, std::nullopt, {"移動 nudge"}),
    row(EditorAction::NudgeDownTen, "nudge_down_ten", "Move Down 10 px", {"Shift+ArrowDown"}, panels_of(std::vector<std::uint8_t>{1}), ActionCategory::LayerEditing, ActionNeed::Selection, 0, true, false, std::nullopt, {"移動 nudge"}),
    row(EditorAction::Rename, "rename", "Rename", {"F2"}, panels_of(std::vector<std::uint8_t>{0, 2, 1}), ActionCategory::FileEdit, ActionNeed::None, 1, false, false, std::nullopt, {"名前を変更", "namae henkou"}),
    row(EditorAction::OpenSelected, "open_selected", "Open Selected Item", {"Enter"}, panels_of(std::vector<std::uint8_t>{0}), ActionCategory::FileEdit, ActionNeed::None, 0, false, false, std::nullopt, {"選択項目を開く", "hiraku"}),
    row(EditorAction::SelectNextItem, "select_next_item", "Select Next Item", {"ArrowDown"}, panels_of(std::vector<std::uint8_t>{0, 2}), ActionCategory::FileEdit, ActionNeed::None, 0, true, false, std::nullopt, {"次の項目", "tsugi"}),
    row(EditorAction::SelectPreviousItem, "select_previous_item", "Select Previous Item", {"ArrowUp"}, panels_of(std::vector<std::uint8_t>{0, 2}), ActionCategory::FileEdit, ActionNeed::None, 0, true, false, std::nullopt, {"前の項目", "mae"}),
    row(EditorAction::ExtendNextItem, "extend_next_item", "Extend Selection Down", {"Shift+ArrowDown"}, panels_of(std::vector<std::uint8_t>{0, 2}), ActionCategory::FileEdit, ActionNeed::None, 0, true, false, std::nullopt, {"選択を拡張", "kakuchou"}),
    row(EditorAction::ExtendPreviousItem, "extend_previous_item", "Extend Selection Up", {"Shift+ArrowUp"}, panels_of(std::vector<std::uint8_t>{0, 2}), ActionCategory::FileEdit, ActionNeed::None, 0, true, false, std::nullopt, {"選択を拡張", "kakuchou"}),
    };
  }();
  return descriptors;
}

std::string pascal_case(std::string_view id) {
  std::string out;
  bool upper = true;
  for (char c : id) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out.push_back(upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    upper = false;
  }
  return out;
}

// Every id an action is known by, built once.
struct IdIndex {
  std::map<std::string, EditorAction, std::less<>> current;
  std::map<std::string, EditorAction, std::less<>> older;
};

const IdIndex& id_index() {
  static const IdIndex index = [] {
    IdIndex idx;
    for (const EditorActionDescriptor& d : table()) {
      const std::string id = persisted_id(d.action);
      idx.current.emplace(id, d.action);
      const std::string bare = id.substr(std::string_view("action.").size());
      idx.older.emplace(d.action == EditorAction::ShowEffectsPanel ? std::string("ShowEffectsLibraryPanel")
                                                                   : pascal_case(bare),
                        d.action);
    }
    idx.older.emplace("action.set_loop_in", EditorAction::SetInPoint);
    idx.older.emplace("SetLoopIn", EditorAction::SetInPoint);
    idx.older.emplace("action.set_loop_out", EditorAction::SetOutPoint);
    idx.older.emplace("SetLoopOut", EditorAction::SetOutPoint);
    return idx;
  }();
  return index;
}

}  // namespace

bool ActionScope::overlaps(const ActionScope& other) const {
  if (kind != ScopeKind::Panels || other.kind != ScopeKind::Panels) return true;
  for (std::uint8_t p : panels) {
    if (std::find(other.panels.begin(), other.panels.end(), p) != other.panels.end()) return true;
  }
  return false;
}

std::string_view action_category_key(ActionCategory category) noexcept {
  switch (category) {
    case ActionCategory::FileEdit: return "hotkeys.category.file_edit";
    case ActionCategory::Clipboard: return "hotkeys.category.clipboard";
    case ActionCategory::Playback: return "hotkeys.category.playback";
    case ActionCategory::InOutPoints: return "hotkeys.category.in_out_points";
    case ActionCategory::LayerEditing: return "hotkeys.category.layer_editing";
    case ActionCategory::Keyframes: return "hotkeys.category.keyframes";
    case ActionCategory::View: return "hotkeys.category.view";
  }
  return "hotkeys.category.file_edit";
}

std::span<const EditorActionDescriptor> all_action_descriptors() { return table(); }

const EditorActionDescriptor& descriptor(EditorAction action) {
  for (const EditorActionDescriptor& d : table()) {
    if (d.action == action) return d;
  }
  stop("every EditorAction has one descriptor");
}

std::string persisted_id(EditorAction action) {
  const std::string& label = descriptor(action).label_key;
  constexpr std::string_view kSuffix = ".label";
  if (!std::string_view(label).ends_with(kSuffix)) stop("action label keys must end in .label");
  return label.substr(0, label.size() - kSuffix.size());
}

std::optional<EditorAction> action_from_persisted_id(std::string_view id) {
  const IdIndex& idx = id_index();
  if (const auto it = idx.current.find(id); it != idx.current.end()) return it->second;
  if (const auto it = idx.older.find(id); it != idx.older.end()) return it->second;
  return std::nullopt;
}

std::vector<EditorAction> palette_actions() {
  std::vector<EditorAction> out;
  for (const EditorActionDescriptor& d : table()) {
    if (d.palette != 0) out.push_back(d.action);
  }
  return out;
}

std::optional<EditorAction> action_for_reserved_hotkey(const hotkeys::Hotkey& hotkey) {
  static const hotkeys::Hotkey command_palette = *hotkeys::Hotkey::from_str("Cmd+Shift+P");
  static const hotkeys::Hotkey quick_effects = *hotkeys::Hotkey::from_str("Cmd+K");
  if (hotkeys::same_hotkey_binding(hotkey, command_palette)) return EditorAction::ShowCommandPalette;
  if (hotkeys::same_hotkey_binding(hotkey, quick_effects)) return EditorAction::ShowQuickEffectPalette;
  return std::nullopt;
}

}  // namespace quorble::api::actions
