#include "ui/icons/icon_label.h"

#include "ui/icons/component_icon.h"
#include "ui/renderer/fonts.h"
#include "ui/toolkit/widget_info.h"

namespace quorble::ui::icons {

namespace {

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    if (c >= 0xD800 && c <= 0xDFFF) return "\xEF\xBF\xBD";  // a lone surrogate is no character
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    return "\xEF\xBF\xBD";
  }
  return out;
}

}  // namespace

toolkit::TextLayout icon_label_text(char32_t icon, std::string_view label, float size) {
  toolkit::TextFormat format;
  format.size = size;
  toolkit::TextLayout layout;
  format.family = std::string(kIconFontFamily);
  layout.append(utf8(icon), format);
  format.family = std::string(renderer::kProportional);
  layout.append("  ", format);
  layout.append(label, format);
  return layout;
}

toolkit::TextLayout icon_label_text(char32_t icon, const std::string& label, float size) {
  return icon_label_text(icon, std::string_view(label), size);
}

toolkit::Response accessible_icon_response(toolkit::WidgetInfoSink& sink, toolkit::Response response,
                                           std::string_view label, std::optional<bool> selected) {
  toolkit::WidgetInfo info;
  info.role = toolkit::AccessRole::Button;
  info.enabled = response.enabled;
  info.label = std::string(label);
  info.selected = selected;
  sink.attach(response, std::move(info));
  return response;
}

}  // namespace quorble::ui::icons
