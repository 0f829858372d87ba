#include "render/prepare/prepare_context.h"

namespace quorble::render {

Mat4 frame_projection(std::uint32_t render_width, std::uint32_t render_height) {
  const float w = static_cast<float>(render_width < 1 ? 1 : render_width);
  const float h = static_cast<float>(render_height < 1 ? 1 : render_height);
  Mat4 m = Mat4::identity();
  m.at(0, 0) = 2.0f / w;
  m.at(1, 1) = 2.0f / h;
  m.at(2, 2) = -0.0005f;
  m.at(2, 3) = 0.5f;
  return m;
}

}  // namespace quorble::render
