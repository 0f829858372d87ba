#pragma once

// The resolved design tokens every widget and panel draws with: size
// metrics that follow the UI scale, then one colour per colour key of the
// theme file. AppTheme is a small fixed-size value without heap data, so
// callers take a copy each time they draw.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "ui/theme/color.h"
#include "ui/theme/style.h"
#include "ui/theme/theme_keys.h"

namespace quorble::ui::theme {

struct Size2 {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const Size2&, const Size2&) = default;
};

// Size metrics in points of the UI toolkit. The defaults are the metrics at
// UI scale 1.
struct ThemeDensity {
  Size2 item_spacing{3.0f, 2.0f};
  Size2 button_padding{4.0f, 1.0f};
  // Never below 24 × 24, whatever the scale.
  Size2 control_size{24.0f, 24.0f};
  float indent = 10.0f;
  float icon_size = 12.0f;
  // Never below 24, whatever the scale.
  float row_height = 24.0f;
  float body_text_size = 12.5f;
  float small_text_size = 11.5f;
  float caption_text_size = 10.5f;
  float heading_text_size = 14.0f;
  float spare_size_1 = 22.0f;
  float spare_size_2 = 18.0f;
  float field_height = 20.0f;
  float label_width_base = 90.0f;
  float axis_label_width = 18.0f;
  float value_field_width = 56.0f;
  float spare_size_3 = 20.0f;
  float tab_bar_height = 21.0f;
  float inner_margin = 4.0f;
  float corner_radius = 2.0f;

  // Every metric times `scale`, in float; then control_size and row_height
  // raised to at least 24 (so rows and controls never shrink below it while
  // text, spacing and widths do).
  static ThemeDensity for_scale(float scale) noexcept;

  friend bool operator==(const ThemeDensity&, const ThemeDensity&) = default;
};

// One record of colours per section, fields named like the keys.
#define QUORBLE_THEME_COLOR_FIELD(section, key, shipped) Color32 key;
#define QUORBLE_THEME_COLOR_RECORD(section, Record, Tokens, KEYS) \
  struct Tokens {                                                 \
    KEYS(QUORBLE_THEME_COLOR_FIELD)                               \
    friend bool operator==(const Tokens&, const Tokens&) = default; \
  };
QUORBLE_THEME_SECTIONS(QUORBLE_THEME_COLOR_RECORD)
#undef QUORBLE_THEME_COLOR_RECORD
#undef QUORBLE_THEME_COLOR_FIELD

struct AppTheme {
  ThemeDensity density;
  // The nine panel sections, then the shared palette.
  TimelineTokens timeline;
  ViewportTokens viewport;
  PathEditorTokens path_editor;
  ExpressionTokens expression;
  ToastTokens toast;
  StatusTokens status;
  CacheBarTokens cache_bar;
  CommandPaletteTokens command_palette;
  ContextMenuTokens context_menu;
  CoreTokens core;

  // Finds the theme text, reads and converts it with `density`; when no
  // text can be used at all, the constant tokens. Never fails; reads the
  // environment and the theme file on every call.
  static AppTheme dark_with_density(ThemeDensity density);
  // The same with `builtin` standing for the built-in theme text.
  static AppTheme dark_with_density(ThemeDensity density, std::string_view builtin);

  // The density with the constant tokens: the shipped colours, except six
  // that keep the palette's earlier values.
  static AppTheme constant_tokens(const ThemeDensity& density) noexcept;

  // Sets the Body, Monospace, Button, Heading and Small text styles from the
  // text sizes; the rest of the style is left alone.
  void apply_text_styles(UiStyle& style) const;

  friend bool operator==(const AppTheme&, const AppTheme&) = default;
};

struct ThemeColorConfig;

// One colour token: its qualified key ("core.surface_base"), where its
// colour is in a theme and where its text is in a configuration.
struct ThemeToken {
  std::string_view qualified_key;
  Color32& (*in_theme)(AppTheme& theme);
  const Color32& (*read)(const AppTheme& theme);
  std::string& (*in_config)(ThemeColorConfig& config);
};

// The 86 tokens in the order the conversion checks them: the nine panel
// sections in file order, then [core] in its own token order.
std::span<const ThemeToken> theme_tokens() noexcept;

// The token with that qualified key, or nullptr.
const Color32* find_token(const AppTheme& theme, std::string_view qualified_key) noexcept;

}  // namespace quorble::ui::theme
