#include "ui/components/kit_icons.h"

#include <imgui.h>

namespace quorble::ui::components::icons {

namespace {

std::string utf8(uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

const char* stand_in(uint32_t cp) {
  switch (cp) {
    case kAlertCircle: return "!";
    case kCheck: return "v";
    case kChevronDown: return "v";
    case kChevronRight: return ">";
    case kInfoCircle: return "i";
    case kLayoutAlignCenter: return "=";
    case kLayoutAlignLeft: return "<";
    case kLayoutAlignRight: return ">";
    case kSearch: return "?";
    case kStar: return "*";
    case kX: return "x";
    default: return "";
  }
}

}  // namespace

std::string glyph_text(uint32_t code_point) {
  if (code_point == kNone) return {};
  if (ImGui::GetCurrentContext() && ImGui::GetFont() &&
      ImGui::GetFont()->FindGlyphNoFallback(static_cast<ImWchar>(code_point)))
    return utf8(code_point);
  return stand_in(code_point);
}

std::string icon_label_text(uint32_t code_point, std::string_view label) {
  std::string g = glyph_text(code_point);
  if (g.empty()) return std::string(label);
  return g + " " + std::string(label);
}

}  // namespace quorble::ui::components::icons
