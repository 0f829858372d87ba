#include "ui/i18n/labels.h"

#include <array>
#include <utility>

#include "api/component_descriptors/catalogue.h"
#include "core/base/text.h"
#include "ui/i18n/catalogue.h"

namespace quorble::ui::i18n {

namespace {

namespace descriptors = api::component_descriptors;

// Japanese names of the effect types, in the order of the effect catalogue.
// They are the program's own, not catalogue rows: the effects' label keys
// have no rows, so these name every effect in a Japanese interface.
constexpr std::pair<std::string_view, std::string_view> kJapaneseEffectNames[] = {
    {"Blur", "ブラー"},
    {"WaveWarp", "ウェーブワープ"},
    {"FractalNoise", "フラクタルノイズ"},
    {"LensDistortion", "レンズディストーション"},
    {"BrightnessContrast", "明るさ・コントラスト"},
    {"HueSaturation", "色相・彩度"},
    {"Glow", "グロー"},
    {"DropShadow", "ドロップシャドウ"},
    {"Fill", "塗り"},
    {"Stroke", "ストローク"},
    {"ChromaticAberration", "色収差"},
    {"Threshold", "しきい値"},
    {"Posterize", "ポスタリゼーション"},
    {"Mosaic", "モザイク"},
    {"Invert", "反転"},
    {"Vignette", "ビネット"},
    {"Sepia", "セピア"},
    {"Grayscale", "グレースケール"},
    {"TurbulentDisplace", "タービュレントディスプレイス"},
    {"RadialBlur", "放射状ブラー"},
    {"Particle", "パーティクル"},
    {"Scanline", "スキャンライン"},
    {"Echo", "エコー"},
    {"Crop", "クロップ"},
    {"Tint", "ティント"},
    {"LinearWipe", "リニアワイプ"},
    {"Transform", "トランスフォーム（エフェクト）"},
    {"Blend", "ブレンド"},
    {"Mask", "マスク"},
    {"DirectMask", "ダイレクトマスク"},
    {"Rect", "長方形"},
    {"Circle", "円"},
    {"TimeRemap", "タイムリマップ"},
    {"PosterizeTime", "ポスタリゼーション時間"},
    {"FreezeFrame", "フリーズフレーム"},
    {"TextAnimator", "テキストアニメーター"},
    {"TextSelector", "テキストセレクター"},
    {"Bulge", "バルジ"},
    {"Twirl", "渦巻き"},
    {"Mirror", "ミラー"},
    {"PolarCoordinates", "極座標"},
    {"Halftone", "ハーフトーン"},
    {"FindEdges", "輪郭検出"},
    {"Emboss", "エンボス"},
    {"Sharpen", "シャープ"},
    {"Grid", "グリッド"},
    {"Checkerboard", "チェッカーボード"},
    {"Tritone", "トライトーン"},
    {"ColorBalance", "カラーバランス"},
    {"RadialWipe", "放射状ワイプ"},
    {"VenetianBlinds", "ブラインド"},
    {"FourColorGradient", "4色グラデーション"},
    {"RoughenEdges", "ラフエッジ"},
    {"ShiftChannels", "チャンネルシフト"},
    {"Unmult", "アンマルチ"},
    {"DisplacementMap", "ディスプレイスメントマップ"},
    {"Kaleidoscope", "カレイドスコープ"},
    {"Keying", "キーイング"},
    {"Repeater", "リピーター"},
    {"FlatShadow", "フラットシャドウ"},
    {"NineSlice", "9スライス"},
    {"InnerGlow", "内側のグロー"},
    {"InnerShadow", "内側のシャドウ"},
    {"GradientFill", "グラデーションフィル"},
    {"Exposure", "露出"},
    {"Levels", "レベル補正"},
    {"FilmGrain", "フィルムグレイン"},
    {"Dither", "ディザ"},
    {"OffsetTile", "オフセットタイル"},
    {"Spherize", "球面"},
    {"Solarize", "ソラリゼーション"},
    {"BevelEdge", "ベベルエッジ"},
    {"Slant", "スラント"},
    {"Ripple", "リップル"},
    {"AlphaChoker", "アルファチョーカー"},
    {"CornerPin", "コーナーピン"},
    {"BlockDissolve", "ブロックディゾルブ"},
    {"ChannelMixer", "チャンネルミキサー"},
    {"Glitch", "グリッチ"},
    {"Voronoi", "ボロノイ"},
    {"ScalarControl", "スカラーコントロール"},
    {"VectorControl", "ベクターコントロール"},
    {"ColorControl", "カラーコントロール"},
    {"CheckboxControl", "チェックボックスコントロール"},
    {"AngleControl", "角度コントロール"},
    {"TextControl", "テキストコントロール"},
};

bool is_ascii_upper(char c) noexcept { return c >= 'A' && c <= 'Z'; }
bool is_ascii_lower(char c) noexcept { return c >= 'a' && c <= 'z'; }
bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The key's text in the language's table, as owned text.
std::optional<std::string> lookup(UiLanguage language, std::string_view key) {
  if (auto text = catalogue_table(language).get(key)) return std::string(*text);
  return std::nullopt;
}

}  // namespace

std::string label_key_suffix(std::string_view label) {
  std::string out;
  out.reserve(label.size() + 8);
  bool pending_separator = false;
  const auto separator = [&] { pending_separator = !out.empty(); };
  const auto put = [&](char c) {
    if (pending_separator) out.push_back('_');
    pending_separator = false;
    out.push_back(c);
  };
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char c = label[i];
    if (c == '%') {
      separator();
      for (char p : std::string_view("percent")) put(p);
      separator();
    } else if (is_ascii_digit(c) || is_ascii_lower(c)) {
      put(c);
    } else if (is_ascii_upper(c)) {
      put(static_cast<char>(c - 'A' + 'a'));
    } else {
      // Any other character, a whole UTF-8 sequence included, separates.
      separator();
    }
  }
  return out;
}

std::string property_label(UiLanguage language, std::string_view label) {
  if (language == UiLanguage::English) return std::string(label);
  std::string_view trimmed = core::trim_white_space(label);
  while (!trimmed.empty() && trimmed.back() == ':') trimmed.remove_suffix(1);
  trimmed = core::trim_white_space(trimmed);
  if (auto text = lookup(UiLanguage::Japanese, "property_label." + label_key_suffix(trimmed))) return *std::move(text);
  return std::string(label);
}

std::string enum_variant_label(UiLanguage language, std::string_view name) {
  if (auto text = lookup(language, "enum." + label_key_suffix(name))) return *std::move(text);
  return std::string(name);
}

std::string property_enum_variant_label(UiLanguage language, std::string_view property, std::string_view name) {
  std::string key = "enum.";
  key += property;
  key += '.';
  key += label_key_suffix(name);
  if (auto text = lookup(language, key)) return *std::move(text);
  return enum_variant_label(language, name);
}

std::string humanize_identifier(std::string_view identifier) {
  std::string out;
  out.reserve(identifier.size() + 4);
  for (std::size_t i = 0; i < identifier.size(); ++i) {
    const char c = identifier[i];
    if (i > 0 && is_ascii_upper(c) && (is_ascii_lower(identifier[i - 1]) || is_ascii_digit(identifier[i - 1]))) {
      out.push_back(' ');
    }
    out.push_back(c);
  }
  return out;
}

std::string effect_display_name(UiLanguage language, std::string_view type_name) {
  if (language == UiLanguage::English) {
    if (type_name == "Transform") return "Transform (Effect)";
    return humanize_identifier(type_name);
  }
  for (const auto& [type, name] : kJapaneseEffectNames) {
    if (type == type_name) return std::string(name);
  }
  return humanize_identifier(type_name);
}

std::string effect_descriptor_label(UiLanguage language, std::string_view name) {
  const descriptors::EffectDescriptor* descriptor = descriptors::effect_descriptor(name);
  if (descriptor == nullptr) return effect_display_name(language, name);
  if (auto text = lookup(language, descriptor->label_key)) return *std::move(text);
  return effect_display_name(language, descriptor->type_name);
}

std::string content_descriptor_label(UiLanguage language, std::string_view name) {
  const descriptors::ContentDescriptor* descriptor = descriptors::content_descriptor(name);
  if (descriptor == nullptr) return humanize_identifier(name);
  if (auto text = lookup(language, descriptor->label_key)) return *std::move(text);
  return humanize_identifier(descriptor->type_name);
}

}  // namespace quorble::ui::i18n
