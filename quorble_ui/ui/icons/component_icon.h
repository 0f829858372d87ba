#pragma once

// The icon of a layer component (content kind, layer transform, direct mask,
// effect or motion blur) as the timeline rows, the inspector's component
// headers and the expression panel show it. Each icon is one glyph of the
// icon font (registered as kIconFontFamily); widgets draw it as text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorble::core {
class Content;
class LayerComponent;
}  // namespace quorble::core

namespace quorble::api::component_descriptors {
enum class DescriptorIcon : std::uint8_t;
}  // namespace quorble::api::component_descriptors

namespace quorble::ui::icons {

// The toolkit's family name of the icon font.
inline constexpr std::string_view kIconFontFamily = "TablerIconsFamily";

// A closed kind held in one byte. Written as a class around its enumerators
// so that `ComponentIcon::Shape`, `switch (icon)` and
// `ComponentIcon::for_content(content)` all read naturally.
class ComponentIcon {
 public:
  enum Value : std::uint8_t {
    Shape,
    Path,
    Text,
    Image,
    Audio,
    Particle,
    Adjustment,
    Precomposition,
    Null,
    Transform,
    Mask,
    MotionBlur,
    Generate,
    Color,
    Stylize,
    Distort,
    Time,
    Control,
    Generic,
  };
  static constexpr std::size_t kCount = 19;

  constexpr ComponentIcon(Value value) noexcept : value_(value) {}  // NOLINT: implicit by design
  constexpr operator Value() const noexcept { return value_; }     // NOLINT: for switch and ==

  // The content's kind looked up in the content descriptor catalogue;
  // Generic when the catalogue has no descriptor for it.
  static ComponentIcon for_content(const core::Content& content);
  // Contents as above; the layer transform, direct mask and motion blur have
  // icons of their own; an effect takes its descriptor's icon kind (found by
  // its type name), Generic without one.
  static ComponentIcon for_layer_component(const core::LayerComponent& component);
  // The icon kind of the effect descriptor named `type_name` (its id, type
  // name or alias); Generic for a name the catalogue does not know.
  static ComponentIcon for_effect_type(std::string_view type_name);
  // A descriptor's icon kind: the kinds Shape through Time (descriptor
  // numbers 13 to 29) map in order to the variants Shape through Time,
  // Control to Control, anything else to Generic.
  static ComponentIcon for_descriptor_icon(api::component_descriptors::DescriptorIcon icon) noexcept;

  // The icon font code point.
  constexpr char32_t glyph() const noexcept;
  // The variant's name ("Shape", "MotionBlur"), for logs and tests.
  std::string_view name() const noexcept;

 private:
  Value value_;
};
static_assert(sizeof(ComponentIcon) == 1);

// Code points of the icon font, named after its glyphs. Every glyph the UI draws
// is listed here (the font's cmap test checks each is present), so a change
// of font version that drops one fails the tests rather than showing a box.
namespace glyph {
#define QUORBLE_ICON_GLYPHS(X) \
  X(kActivity, "activity", 0xED23) \
  X(kAdjustmentsHorizontal, "adjustments-horizontal", 0xEC38) \
  X(kAlertCircle, "alert-circle", 0xEA05) \
  X(kArrowsMove, "arrows-move", 0xF22F) \
  X(kArrowsSort, "arrows-sort", 0xEB5A) \
  X(kAtom, "atom", 0xEB79) \
  X(kBlur, "blur", 0xEF8C) \
  X(kBoxModel, "box-model", 0xEE0C) \
  X(kBug, "bug", 0xEA48) \
  X(kCamera, "camera", 0xEA54) \
  X(kCheck, "check", 0xEA5E) \
  X(kChevronDown, "chevron-down", 0xEA5F) \
  X(kChevronRight, "chevron-right", 0xEA61) \
  X(kChevronUp, "chevron-up", 0xEA62) \
  X(kCircle, "circle", 0xEA6B) \
  X(kClipboard, "clipboard", 0xEA6F) \
  X(kCode, "code", 0xEA77) \
  X(kColorPicker, "color-picker", 0xEBE6) \
  X(kCopy, "copy", 0xEA7A) \
  X(kCursorText, "cursor-text", 0xEE6D) \
  X(kDeviceFloppy, "device-floppy", 0xEB62) \
  X(kEaseInOut, "ease-in-out", 0xF572) \
  X(kEdit, "edit", 0xEA98) \
  X(kEraser, "eraser", 0xEB8B) \
  X(kEye, "eye", 0xEA9A) \
  X(kEyeOff, "eye-off", 0xECF0) \
  X(kFileExport, "file-export", 0xEDE9) \
  X(kFileImport, "file-import", 0xEDEA) \
  X(kFolder, "folder", 0xEAAD) \
  X(kFolderPlus, "folder-plus", 0xEAAB) \
  X(kHandMove, "hand-move", 0xEF50) \
  X(kInfoCircle, "info-circle", 0xEAC5) \
  X(kLayoutAlignBottom, "layout-align-bottom", 0xEACD) \
  X(kLayoutAlignCenter, "layout-align-center", 0xEACE) \
  X(kLayoutAlignLeft, "layout-align-left", 0xEACF) \
  X(kLayoutAlignMiddle, "layout-align-middle", 0xEAD0) \
  X(kLayoutAlignRight, "layout-align-right", 0xEAD1) \
  X(kLayoutAlignTop, "layout-align-top", 0xEAD2) \
  X(kLayoutDistributeHorizontal, "layout-distribute-horizontal", 0xEAD5) \
  X(kLayoutDistributeVertical, "layout-distribute-vertical", 0xEAD6) \
  X(kLayoutGrid, "layout-grid", 0xEDBA) \
  X(kLayoutRows, "layout-rows", 0xEAD8) \
  X(kLink, "link", 0xEADE) \
  X(kList, "list", 0xEB6B) \
  X(kListDetails, "list-details", 0xEF40) \
  X(kMagnet, "magnet", 0xEAE3) \
  X(kMask, "mask", 0xEEB0) \
  X(kMathFunction, "math-function", 0xEEB2) \
  X(kPackage, "package", 0xEAFF) \
  X(kPerspective, "perspective", 0xEEBD) \
  X(kPhoto, "photo", 0xEB0A) \
  X(kPlayerPause, "player-pause", 0xED45) \
  X(kPlayerPlay, "player-play", 0xED46) \
  X(kPlus, "plus", 0xEB0B) \
  X(kPointer, "pointer", 0xF265) \
  X(kPolygon, "polygon", 0xEFD0) \
  X(kRectangle, "rectangle", 0xED37) \
  X(kRefresh, "refresh", 0xEB13) \
  X(kRepeat, "repeat", 0xEB72) \
  X(kSearch, "search", 0xEB1C) \
  X(kSettings, "settings", 0xEB20) \
  X(kSparkles, "sparkles", 0xF6D7) \
  X(kStar, "star", 0xEB2E) \
  X(kTimeline, "timeline", 0xF031) \
  X(kTimelineEventPlus, "timeline-event-plus", 0xF664) \
  X(kTrash, "trash", 0xEB41) \
  X(kUnlink, "unlink", 0xEB46) \
  X(kVectorBezier, "vector-bezier", 0xEF1D) \
  X(kVideo, "video", 0xED22) \
  X(kViewportWide, "viewport-wide", 0xEBF4) \
  X(kVolume, "volume", 0xEB51) \
  X(kX, "x", 0xEB55) \
  X(kZoomIn, "zoom-in", 0xEB56) \
  X(kZoomOut, "zoom-out", 0xEB57)

#define QUORBLE_ICON_GLYPH_CONSTANT(constant, name, code_point) inline constexpr char32_t constant = code_point;
QUORBLE_ICON_GLYPHS(QUORBLE_ICON_GLYPH_CONSTANT)
#undef QUORBLE_ICON_GLYPH_CONSTANT

struct NamedGlyph {
  std::string_view name;  // the font's glyph name
  char32_t code_point;
};

#define QUORBLE_ICON_GLYPH_ROW(constant, name, code_point) NamedGlyph{name, code_point},
inline constexpr NamedGlyph kAll[] = {QUORBLE_ICON_GLYPHS(QUORBLE_ICON_GLYPH_ROW)};
#undef QUORBLE_ICON_GLYPH_ROW
#undef QUORBLE_ICON_GLYPHS
}  // namespace glyph

// Indexed by ComponentIcon::Value. Shape and Generate share the rectangle.
inline constexpr std::array<char32_t, ComponentIcon::kCount> kComponentIconGlyphs = {
    glyph::kRectangle,              // Shape
    glyph::kVectorBezier,           // Path
    glyph::kCursorText,             // Text
    glyph::kPhoto,                  // Image
    glyph::kVolume,                 // Audio
    glyph::kAtom,                   // Particle
    glyph::kAdjustmentsHorizontal,  // Adjustment
    glyph::kPackage,                // Precomposition
    glyph::kBoxModel,               // Null
    glyph::kArrowsMove,             // Transform
    glyph::kMask,                   // Mask
    glyph::kBlur,                   // MotionBlur
    glyph::kRectangle,              // Generate
    glyph::kColorPicker,            // Color
    glyph::kSparkles,               // Stylize
    glyph::kPerspective,            // Distort
    glyph::kTimeline,               // Time
    glyph::kMathFunction,           // Control
    glyph::kSettings,               // Generic
};

constexpr char32_t ComponentIcon::glyph() const noexcept { return kComponentIconGlyphs[value_]; }

}  // namespace quorble::ui::icons
