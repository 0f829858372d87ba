#include "ui/theme/tokens.h"

#include <array>
#include <cmath>
#include <type_traits>
#include <utility>

#include "ui/theme/color_config.h"

namespace quorble::ui::theme {

// Panels copy the theme many times a frame.
static_assert(std::is_trivially_copyable_v<AppTheme>);

namespace {

#define QUORBLE_THEME_TOKEN(section, key)                                             \
  ThemeToken{#section "." #key, [](AppTheme& t) -> Color32& { return t.section.key; }, \
             [](const AppTheme& t) -> const Color32& { return t.section.key; },        \
             [](ThemeColorConfig& c) -> std::string& { return c.section.key; }},
#define QUORBLE_THEME_PANEL_TOKEN(section, key, shipped) QUORBLE_THEME_TOKEN(section, key)

constexpr ThemeToken kTokens[] = {
    QUORBLE_THEME_TIMELINE_KEYS(QUORBLE_THEME_PANEL_TOKEN)
    QUORBLE_THEME_VIEWPORT_KEYS(QUORBLE_THEME_PANEL_TOKEN)
    QUORBLE_THEME_PATH_EDITOR_KEYS(QUORBLE_THEME_PANEL_TOKEN)
    QUORBLE_THEME_EXPRESSION_KEYS(QUORBLE_THEME_PANEL_TOKEN)
    QUORBLE_THEME_TOAST_KEYS(QUORBLE_THEME_PANEL_TOKEN)
    QUORBLE_THEME_STATUS_KEYS(QUORBLE_THEME_PANEL_TOKEN)
    QUORBLE_THEME_CACHE_BAR_KEYS(QUORBLE_THEME_PANEL_TOKEN)
    QUORBLE_THEME_COMMAND_PALETTE_KEYS(QUORBLE_THEME_PANEL_TOKEN)
    QUORBLE_THEME_CONTEXT_MENU_KEYS(QUORBLE_THEME_PANEL_TOKEN)
    QUORBLE_THEME_CORE_TOKEN_ORDER(QUORBLE_THEME_TOKEN)
};

#undef QUORBLE_THEME_PANEL_TOKEN
#undef QUORBLE_THEME_TOKEN

#define QUORBLE_THEME_COUNT_KEY(section, key, shipped) +1
#define QUORBLE_THEME_COUNT_SECTION(section, Record, Tokens, KEYS) KEYS(QUORBLE_THEME_COUNT_KEY)
constexpr std::size_t kKeyCount = 0 QUORBLE_THEME_SECTIONS(QUORBLE_THEME_COUNT_SECTION);
#undef QUORBLE_THEME_COUNT_SECTION
#undef QUORBLE_THEME_COUNT_KEY

// As many tokens as keys, none twice: the [core] token order names every
// [core] key once.
constexpr bool tokens_distinct() {
  for (std::size_t i = 0; i < std::size(kTokens); ++i) {
    for (std::size_t j = i + 1; j < std::size(kTokens); ++j) {
      if (kTokens[i].qualified_key == kTokens[j].qualified_key) return false;
    }
  }
  return true;
}
static_assert(std::size(kTokens) == kKeyCount && tokens_distinct(), "every colour key has exactly one token");

// The shipped colours as constants, made by the compiler from the key lists.
constexpr AppTheme shipped_colors() noexcept {
  AppTheme theme{};
#define QUORBLE_THEME_SHIPPED(section, key, shipped) theme.section.key = decode_hex_color(shipped).color;
#define QUORBLE_THEME_SHIPPED_SECTION(section, Record, Tokens, KEYS) KEYS(QUORBLE_THEME_SHIPPED)
  QUORBLE_THEME_SECTIONS(QUORBLE_THEME_SHIPPED_SECTION)
#undef QUORBLE_THEME_SHIPPED_SECTION
#undef QUORBLE_THEME_SHIPPED
  // These six keep the values the palette had before the theme file
  // changed them; they only show when no theme text can be read at all.
  theme.timeline.precomp_bar_selected = {212, 138, 224, 255};
  theme.timeline.precomp_bar_default = {172, 96, 196, 255};
  theme.status.whip = {255, 220, 120, 255};
  theme.core.timeline_layer_bg = {56, 56, 56, 255};
  theme.core.timeline_property_bg = {43, 43, 43, 255};
  theme.core.signal_active = {255, 255, 0, 255};
  return theme;
}

constexpr AppTheme kConstantColors = shipped_colors();

}  // namespace

ThemeDensity ThemeDensity::for_scale(float scale) noexcept {
  const ThemeDensity base;
  const auto scaled = [scale](float v) { return v * scale; };
  const auto floored = [scale](float v) { return std::fmax(v * scale, 24.0f); };
  ThemeDensity d;
  d.item_spacing = {scaled(base.item_spacing.x), scaled(base.item_spacing.y)};
  d.button_padding = {scaled(base.button_padding.x), scaled(base.button_padding.y)};
  d.control_size = {floored(base.control_size.x), floored(base.control_size.y)};
  d.indent = scaled(base.indent);
  d.icon_size = scaled(base.icon_size);
  d.row_height = floored(base.row_height);
  d.body_text_size = scaled(base.body_text_size);
  d.small_text_size = scaled(base.small_text_size);
  d.caption_text_size = scaled(base.caption_text_size);
  d.heading_text_size = scaled(base.heading_text_size);
  d.spare_size_1 = scaled(base.spare_size_1);
  d.spare_size_2 = scaled(base.spare_size_2);
  d.field_height = scaled(base.field_height);
  d.label_width_base = scaled(base.label_width_base);
  d.axis_label_width = scaled(base.axis_label_width);
  d.value_field_width = scaled(base.value_field_width);
  d.spare_size_3 = scaled(base.spare_size_3);
  d.tab_bar_height = scaled(base.tab_bar_height);
  d.inner_margin = scaled(base.inner_margin);
  d.corner_radius = scaled(base.corner_radius);
  return d;
}

std::span<const ThemeToken> theme_tokens() noexcept { return kTokens; }

const Color32* find_token(const AppTheme& theme, std::string_view qualified_key) noexcept {
  for (const ThemeToken& token : kTokens) {
    if (token.qualified_key == qualified_key) return &token.read(theme);
  }
  return nullptr;
}

tl::expected<AppTheme, std::string> ThemeColorConfig::into_theme(const ThemeDensity& density) && {
  AppTheme theme{};
  theme.density = density;
  for (const ThemeToken& token : kTokens) {
    std::string& text = token.in_config(*this);
    auto converted = color(token.qualified_key, text);
    if (!converted) return tl::unexpected(std::move(converted.error()));
    token.in_theme(theme) = *converted;
    // The configuration is consumed: free each text once it is converted.
    std::string().swap(text);
  }
  return theme;
}

AppTheme AppTheme::constant_tokens(const ThemeDensity& density) noexcept {
  AppTheme theme = kConstantColors;
  theme.density = density;
  return theme;
}

AppTheme AppTheme::dark_with_density(ThemeDensity density) {
  return dark_with_density(density, builtin_theme_text());
}

AppTheme AppTheme::dark_with_density(ThemeDensity density, std::string_view builtin) {
  if (auto loaded = load_theme(density, builtin)) return *loaded;
  return constant_tokens(density);
}

void AppTheme::apply_text_styles(UiStyle& style) const {
  style.text_style(TextStyle::Body) = {density.body_text_size, FontFamily::Proportional};
  style.text_style(TextStyle::Monospace) = {density.body_text_size, FontFamily::Monospace};
  style.text_style(TextStyle::Button) = {density.body_text_size, FontFamily::Proportional};
  style.text_style(TextStyle::Heading) = {density.heading_text_size, FontFamily::Proportional};
  style.text_style(TextStyle::Small) = {density.small_text_size, FontFamily::Proportional};
}

}  // namespace quorble::ui::theme
