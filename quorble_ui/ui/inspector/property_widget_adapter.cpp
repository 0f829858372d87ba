#include "ui/inspector/property_widget_adapter.h"

#include <algorithm>
#include <cmath>

namespace quorble::ui::inspector {

std::optional<double> PropertyWidgetAdapter::drag_speed(const core::ComponentPropertyInfo& info) {
  switch (info.kind_byte()) {
    case 0:
    case 8:
    case 9: return static_cast<double>(info.params.speed);
    case 1: {
      const double a = info.display.to_display(info.params.low);
      const double b = info.display.to_display(info.params.high);
      double lo = a, hi = b;
      if (std::isnan(a)) {
        lo = b;
      } else if (std::isnan(b)) {
        hi = a;
      } else if (a > b) {
        lo = b;
        hi = a;
      }
      return std::min((hi - lo) / 200.0, 0.1);
    }
    default: return std::nullopt;
  }
}

std::vector<std::string> PropertyWidgetAdapter::value_fields(const core::ComponentPropertyInfo& info) {
  const std::string p(info.name);
  const auto& params = info.params;
  std::vector<std::string> out;
  const auto add_if = [&](std::string_view name) {
    if (!name.empty()) out.emplace_back(name);
  };
  switch (info.kind_byte()) {
    case 9: out = {p + ".x", p + ".y", std::string(params.lock_property)}; break;
    case 10:
      out = {p, std::string(params.partner_property)};
      add_if(params.lock_property);
      add_if(params.separate_property);
      break;
    case 11:
      out = {p, std::string(params.partner_property)};
      add_if(params.axis_labels[2]);
      add_if(params.separate_property);
      break;
    case 12:
      out = {p + "_x", p + "_y", p + "_z", p + ".is_split"};
      add_if(params.lock_property);
      break;
    case 13:
      out = {p + "_x", p + "_y", p + ".is_split"};
      add_if(params.lock_property);
      break;
    case 20: out = {p, "font_path"}; break;
    default: out = {p}; break;
  }
  return out;
}

std::vector<std::string> PropertyWidgetAdapter::keyframe_fields(const core::ComponentPropertyInfo& info) {
  const std::string p(info.name);
  switch (info.kind_byte()) {
    case 2: return {p + ".r", p + ".g", p + ".b", p + ".a"};
    case 3: return {p + ".r", p + ".g", p + ".b"};
    case 8:
    case 9: return {p + ".x", p + ".y"};
    case 10: return {p, std::string(info.params.partner_property)};
    case 11: {
      std::vector<std::string> out{p, std::string(info.params.partner_property)};
      if (!info.params.axis_labels[2].empty()) out.emplace_back(info.params.axis_labels[2]);
      return out;
    }
    case 12: return {p + "_x", p + "_y", p + "_z"};
    case 13: return {p + "_x", p + "_y"};
    default: return {p};
  }
}

}  // namespace quorble::ui::inspector
