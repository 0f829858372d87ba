#include "editor_state/panel_records.h"

namespace quorble::editor_state {

const std::string& ScriptPanelState::example_script() {
  static const std::string kScript =
      "-- Canonical Quorble Lua example\n"
      "local comp = pk.app:active_composition()\n"
      "local layer = comp:create_layer({\n"
      "    name = \"My Rectangle\",\n"
      "    shape = { type = \"rectangle\", size = {320, 180}, fill = \"#4f8cff\" }\n"
      "})\n"
      "layer:set(\"transform.position\", {100, 100})\n"
      "layer:set(\"transform.scale\", {2.0, 2.0})\n";
  return kScript;
}

}  // namespace quorble::editor_state
