#include "core/text/shaping.h"

#include <hb.h>

#include <algorithm>
#include <memory>

#include "core/base/text.h"
#include "core/text/font_face.h"

namespace quorble::core::text {

namespace {

struct HbDeleter {
  void operator()(hb_blob_t* p) const noexcept { hb_blob_destroy(p); }
  void operator()(hb_face_t* p) const noexcept { hb_face_destroy(p); }
  void operator()(hb_font_t* p) const noexcept { hb_font_destroy(p); }
  void operator()(hb_buffer_t* p) const noexcept { hb_buffer_destroy(p); }
};
template <class T>
using HbPtr = std::unique_ptr<T, HbDeleter>;

hb_feature_t feature_off(const char (&tag)[5]) {
  return {HB_TAG(tag[0], tag[1], tag[2], tag[3]), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
}

}  // namespace

std::optional<std::vector<ShapedCharMetrics>> shape_horizontal_metrics(std::span<const std::uint8_t> font_bytes,
                                                                       std::uint32_t face_index,
                                                                       std::string_view text, bool kerning,
                                                                       float scale) {
  if (text.empty()) return std::vector<ShapedCharMetrics>{};
  if (!FontFace::open(font_bytes, face_index)) return std::nullopt;
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;

  HbPtr<hb_blob_t> blob(hb_blob_create(reinterpret_cast<const char*>(font_bytes.data()),
                                       static_cast<unsigned>(font_bytes.size()), HB_MEMORY_MODE_READONLY,
                                       nullptr, nullptr));
  HbPtr<hb_face_t> face(hb_face_create(blob.get(), face_index));
  // HarfBuzz never fails to create a face; a face index it cannot find
  // gives an empty face with no glyphs.
  if (hb_face_get_glyph_count(face.get()) == 0) return std::nullopt;
  HbPtr<hb_font_t> font(hb_font_create(face.get()));
  // Positions in font units; the caller's scale turns them into layout units.
  const int upem = static_cast<int>(hb_face_get_upem(face.get()));
  hb_font_set_scale(font.get(), upem, upem);

  HbPtr<hb_buffer_t> buffer(hb_buffer_create());
  hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  hb_buffer_guess_segment_properties(buffer.get());
  const hb_feature_t features[] = {feature_off("liga"), feature_off("clig"), feature_off("kern")};
  hb_shape(font.get(), buffer.get(), features, kerning ? 2u : 3u);

  // Byte offset at which each character starts.
  std::vector<std::size_t> starts;
  for (auto it = Utf8View(text).begin(); it != Utf8View(text).end(); ++it) starts.push_back(it.offset());
  std::vector<ShapedCharMetrics> out(starts.size());

  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), nullptr);
  for (unsigned g = 0; g < count; ++g) {
    // The character with the largest start not above the cluster.
    const auto after = std::upper_bound(starts.begin(), starts.end(), std::size_t{infos[g].cluster});
    const std::size_t ch = after == starts.begin() ? 0 : static_cast<std::size_t>(after - starts.begin()) - 1;
    ShapedCharMetrics& m = out[ch];
    m.advance += static_cast<float>(positions[g].x_advance) * scale;
    if (!m.shaped) {
      m.offset = {static_cast<float>(positions[g].x_offset) * scale,
                  static_cast<float>(positions[g].y_offset) * scale};
      m.shaped = true;
    }
  }
  return out;
}

std::optional<std::vector<float>> shape_horizontal_advances(std::span<const std::uint8_t> font_bytes,
                                                            std::uint32_t face_index, std::string_view text,
                                                            bool kerning, float font_size) {
  const std::optional<FontFace> face = FontFace::open(font_bytes, face_index);
  if (!face) return std::nullopt;
  const float scale = font_size / static_cast<float>(face->units_per_em());
  auto metrics = shape_horizontal_metrics(font_bytes, face_index, text, kerning, scale);
  if (!metrics) return std::nullopt;
  std::vector<float> advances;
  advances.reserve(metrics->size());
  for (const ShapedCharMetrics& m : *metrics) advances.push_back(m.advance);
  return advances;
}

}  // namespace quorble::core::text
