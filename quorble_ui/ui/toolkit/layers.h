#pragma once

// The UI's layers, lowest first: panels, floating areas, popups, tooltips.
// Each frame every layer registers the rectangles it covers; the topmost
// layer at a point is the highest one covering it, and within an order the
// one registered last. An open modal puts a backdrop over everything below
// it: the pointer belongs to the modal wherever it is.

#include <optional>
#include <vector>

#include "ui/toolkit/interact.h"

namespace quorble::ui::toolkit {

// LayerOrder and LayerId live with the interact helper, whose responses
// name their layer.

class Layers {
 public:
  // Starts a frame; the last frame's registrations answer the queries.
  void begin_frame();
  void cover(LayerId layer, const Rect& area);
  // A modal popup: its layer covers its area and shuts out the layers below.
  void open_modal(LayerId layer, const Rect& area);

  std::optional<LayerId> topmost_at(float x, float y) const;
  bool modal_open() const { return previous_modal_.has_value(); }

 private:
  struct Cover {
    LayerId layer;
    Rect area;
  };
  std::vector<Cover> previous_;
  std::vector<Cover> current_;
  std::optional<LayerId> previous_modal_;
  std::optional<LayerId> current_modal_;
};

}  // namespace quorble::ui::toolkit
