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

// Code points of the icon font, by its glyph names. Every glyph the UI draws
// is listed here (the font's cmap test checks each is present), so a change
// of font version that drops one fails the tests rather than showing a box.
namespace glyph {
inline constexpr char32_t kActivity = 0xED23;
inline constexpr char32_t kAdjustmentsHorizontal = 0xEC38;
inline constexpr char32_t kAlertCircle = 0xEA05;
inline constexpr char32_t kArrowsMove = 0xF22F;
inline constexpr char32_t kArrowsSort = 0xEB5A;
inline constexpr char32_t kAtom = 0xEB79;
inline constexpr char32_t kBlur = 0xEF8C;
inline constexpr char32_t kBoxModel = 0xEE0C;
inline constexpr char32_t kBug = 0xEA48;
inline constexpr char32_t kCamera = 0xEA54;
inline constexpr char32_t kCheck = 0xEA5E;
inline constexpr char32_t kChevronDown = 0xEA5F;
inline constexpr char32_t kChevronRight = 0xEA61;
inline constexpr char32_t kChevronUp = 0xEA62;
inline constexpr char32_t kCircle = 0xEA6B;
inline constexpr char32_t kClipboard = 0xEA6F;
inline constexpr char32_t kCode = 0xEA77;
inline constexpr char32_t kColorPicker = 0xEBE6;
inline constexpr char32_t kCopy = 0xEA7A;
inline constexpr char32_t kCursorText = 0xEE6D;
inline constexpr char32_t kEaseInOut = 0xF572;
inline constexpr char32_t kEye = 0xEA9A;
inline constexpr char32_t kEyeOff = 0xECF0;
inline constexpr char32_t kFileExport = 0xEDE9;
inline constexpr char32_t kFileImport = 0xEDEA;
inline constexpr char32_t kFolder = 0xEAAD;
inline constexpr char32_t kFolderPlus = 0xEAAB;
inline constexpr char32_t kHandMove = 0xEF50;
inline constexpr char32_t kInfoCircle = 0xEAC5;
inline constexpr char32_t kLayoutAlignBottom = 0xEACD;
inline constexpr char32_t kLayoutAlignCenter = 0xEACE;
inline constexpr char32_t kLayoutAlignLeft = 0xEACF;
inline constexpr char32_t kLayoutAlignMiddle = 0xEAD0;
inline constexpr char32_t kLayoutAlignRight = 0xEAD1;
inline constexpr char32_t kLayoutAlignTop = 0xEAD2;
inline constexpr char32_t kLayoutColumns = 0xEAD5;
inline constexpr char32_t kLayoutDistributeVertical = 0xEAD6;
inline constexpr char32_t kLayoutRows = 0xEAD8;
inline constexpr char32_t kLink = 0xEADE;
inline constexpr char32_t kListDetails = 0xEF40;
inline constexpr char32_t kMagnet = 0xEAE3;
inline constexpr char32_t kMask = 0xEEB0;
inline constexpr char32_t kMathFunction = 0xEEB2;
inline constexpr char32_t kPackage = 0xEAFF;
inline constexpr char32_t kPerspective = 0xEEBD;
inline constexpr char32_t kPhoto = 0xEB0A;
inline constexpr char32_t kPlayerPause = 0xED45;
inline constexpr char32_t kPlayerPlay = 0xED46;
inline constexpr char32_t kPlus = 0xEB0B;
inline constexpr char32_t kPointer = 0xF265;
inline constexpr char32_t kPolygon = 0xEFD0;
inline constexpr char32_t kRectangle = 0xED37;
inline constexpr char32_t kRefresh = 0xEB13;
inline constexpr char32_t kRepeat = 0xEB72;
inline constexpr char32_t kSearch = 0xEB1C;
inline constexpr char32_t kSettings = 0xEB20;
inline constexpr char32_t kSparkles = 0xF6D7;
inline constexpr char32_t kStar = 0xEB2E;
inline constexpr char32_t kTimeline = 0xF031;
inline constexpr char32_t kTrash = 0xEB41;
inline constexpr char32_t kUnlink = 0xEB46;
inline constexpr char32_t kVectorBezier = 0xEF1D;
inline constexpr char32_t kVideo = 0xED22;
inline constexpr char32_t kViewportWide = 0xEBF4;
inline constexpr char32_t kVolume = 0xEB51;
inline constexpr char32_t kX = 0xEB55;
inline constexpr char32_t kZoomIn = 0xEB56;
inline constexpr char32_t kZoomOut = 0xEB57;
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
