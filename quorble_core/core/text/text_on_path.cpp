#include "core/text/text_on_path.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <optional>

namespace quorble::core::text {

namespace {

constexpr float kDegenerate = 1e-8f;   // squared length of a tangent, squared distance of points
constexpr float kShortPair = 1e-6f;    // sample pairs at most this long carry no direction
constexpr int kCurveSteps = 64;

float length_squared(Vec2 v) noexcept { return v.x * v.x + v.y * v.y; }
float length(Vec2 v) noexcept { return std::sqrt(length_squared(v)); }

Vec2 normalized(Vec2 v) noexcept {
  const float len = length(v);
  const Vec2 r{v.x / len, v.y / len};
  if (!std::isfinite(r.x) || !std::isfinite(r.y)) return {};
  return r;
}

bool degenerate(Vec2 t) noexcept { return length_squared(t) <= kDegenerate; }
bool coincide(Vec2 a, Vec2 b) noexcept { return length_squared(b - a) <= kDegenerate; }

class Sampler {
 public:
  std::vector<TextPathSample> run(const Path& path) {
    for (const PathSegment& seg : path.segments) {
      switch (seg.kind) {
        case PathSegmentKind::MoveTo:
          if (has_length_) return std::move(samples_);
          samples_.clear();
          samples_.push_back({seg.points[0], {}});
          current_ = start_ = seg.points[0];
          has_current_ = subpath_started_ = true;
          break;
        case PathSegmentKind::LineTo: line_to(seg.points[0]); break;
        case PathSegmentKind::QuadTo: quad_to(seg.points[0], seg.points[1]); break;
        case PathSegmentKind::CubicTo: cubic_to(seg.points[0], seg.points[1], seg.points[2]); break;
        case PathSegmentKind::Close: close(); break;
      }
    }
    return std::move(samples_);
  }

 private:
  // The segment's start: a second sample at a corner once the path has
  // length, otherwise the pending first sample takes the outgoing direction.
  void begin_segment(Vec2 t) {
    if (has_length_) {
      samples_.push_back({current_, t});
    } else if (!samples_.empty()) {
      samples_.back().tangent = t;
    }
  }

  void push_curve_point(Vec2 point, Vec2 derivative) {
    Vec2 t = normalized(derivative);
    if (degenerate(t)) t = normalized(point - samples_.back().position);
    samples_.push_back({point, t});
  }

  void line_to(Vec2 p) {
    if (!has_current_) return;
    Vec2 t = normalized(p - current_);
    if (degenerate(t)) t = {1.0f, 0.0f};
    begin_segment(t);
    samples_.push_back({p, t});
    if (!coincide(current_, p)) has_length_ = true;
    current_ = p;
  }

  void quad_to(Vec2 c, Vec2 p) {
    if (!has_current_) return;
    const Vec2 p0 = current_;
    Vec2 t0 = normalized((c - p0) * 2.0f);
    if (degenerate(t0)) t0 = normalized(p - p0);
    begin_segment(t0);
    for (int i = 1; i <= kCurveSteps; ++i) {
      const float u = static_cast<float>(i) / static_cast<float>(kCurveSteps);
      const float v = 1.0f - u;
      const Vec2 point = p0 * (v * v) + c * (2.0f * u * v) + p * (u * u);
      const Vec2 d = ((c - p0) * v + (p - c) * u) * 2.0f;
      push_curve_point(point, d);
    }
    if (!coincide(p0, p) || !coincide(p0, c)) has_length_ = true;
    current_ = p;
  }

  void cubic_to(Vec2 c1, Vec2 c2, Vec2 p) {
    if (!has_current_) return;
    const Vec2 p0 = current_;
    Vec2 t0 = normalized((c1 - p0) * 3.0f);
    if (degenerate(t0)) t0 = normalized(p - p0);
    begin_segment(t0);
    for (int i = 1; i <= kCurveSteps; ++i) {
      const float u = static_cast<float>(i) / static_cast<float>(kCurveSteps);
      const float v = 1.0f - u;
      const Vec2 point =
          p0 * (v * v * v) + c1 * (3.0f * u * v * v) + c2 * (3.0f * u * u * v) + p * (u * u * u);
      const Vec2 d = ((c1 - p0) * (v * v) + (c2 - c1) * (2.0f * u * v) + (p - c2) * (u * u)) * 3.0f;
      push_curve_point(point, d);
    }
    if (!coincide(p0, p) || !coincide(p0, c1) || !coincide(c2, p)) has_length_ = true;
    current_ = p;
  }

  void close() {
    if (!has_current_ || !subpath_started_) return;
    if (!coincide(current_, start_)) {
      const Vec2 t = normalized(start_ - current_);
      if (has_length_) samples_.push_back({current_, t});
      samples_.push_back({start_, t});
      has_length_ = true;
    }
    current_ = start_;
  }

  std::vector<TextPathSample> samples_;
  Vec2 current_{};
  Vec2 start_{};
  bool has_current_ = false;
  bool subpath_started_ = false;
  bool has_length_ = false;
};

// Remainder of x by len, made non-negative.
float text_on_path_wrap(float x, float len) noexcept {
  float r = std::fmod(x, len);
  if (r < 0.0f) r += std::fabs(len);
  return r;
}

struct PathFrame {
  Vec2 point;
  Vec2 tangent;
};

class Polyline {
 public:
  explicit Polyline(std::vector<TextPathSample> samples) : s_(std::move(samples)) {
    for (std::size_t i = 0; i + 1 < s_.size(); ++i) {
      const float len = length(s_[i + 1].position - s_[i].position);
      total_ += len;
      if (len > kShortPair) {
        if (!first_pair_) first_pair_ = i;
        last_pair_ = i;
      }
    }
  }

  std::size_t sample_count() const noexcept { return s_.size(); }
  float total_length() const noexcept { return total_; }

  std::optional<PathFrame> at(float d) const {
    if (!first_pair_) return std::nullopt;
    if (d < 0.0f) {
      const std::size_t k = *first_pair_;
      Vec2 t = normalized(s_[k].tangent);
      if (degenerate(t)) t = normalized(s_[k + 1].position - s_[k].position);
      return PathFrame{s_[k].position + t * d, t};
    }
    if (d > total_) return past_end(d - total_);
    for (std::size_t i = 0; i + 1 < s_.size(); ++i) {
      const Vec2 a = s_[i].position;
      const Vec2 b = s_[i + 1].position;
      const float len = length(b - a);
      if (len <= kShortPair) continue;
      if (d <= len) {
        const float v = d / len;
        Vec2 t = normalized(s_[i].tangent + (s_[i + 1].tangent - s_[i].tangent) * v);
        if (degenerate(t)) t = normalized(b - a);
        return PathFrame{a + (b - a) * v, t};
      }
      d -= len;
    }
    return past_end(0.0f);
  }

 private:
  PathFrame past_end(float beyond) const {
    const std::size_t m = *last_pair_ + 1;
    Vec2 t = normalized(s_[m].tangent);
    if (degenerate(t)) t = normalized(s_[m].position - s_[m - 1].position);
    return PathFrame{s_[m].position + t * beyond, t};
  }

  std::vector<TextPathSample> s_;
  float total_ = 0.0f;
  std::optional<std::size_t> first_pair_;
  std::optional<std::size_t> last_pair_;
};

Vec2 rotate(Vec2 p, float c, float s) noexcept { return {p.x * c - p.y * s, p.x * s + p.y * c}; }

void turn_glyph(CharLayout& ch, Vec2 direction) {
  const float a = std::atan2(direction.y, direction.x);
  const float c = std::cos(a);
  const float s = std::sin(a);
  for (PathSegment& seg : ch.outline) {
    const std::size_t n = PathSegment::point_count(seg.kind);
    for (std::size_t i = 0; i < n; ++i) seg.points[i] = rotate(seg.points[i], c, s);
  }
  if (ch.bounds) {
    const LayoutRect b = *ch.bounds;
    const Vec2 corners[4] = {rotate({b.min_x, b.min_y}, c, s), rotate({b.max_x, b.min_y}, c, s),
                             rotate({b.max_x, b.max_y}, c, s), rotate({b.min_x, b.max_y}, c, s)};
    LayoutRect r{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const Vec2& p : corners) {
      r.min_x = std::fmin(r.min_x, p.x);
      r.min_y = std::fmin(r.min_y, p.y);
      r.max_x = std::fmax(r.max_x, p.x);
      r.max_y = std::fmax(r.max_y, p.y);
    }
    ch.bounds = r;
  }
}

}  // namespace

std::vector<TextPathSample> sample_text_path(const Path& path) { return Sampler{}.run(path); }

bool is_text_path_closed(const Path& path) noexcept {
  bool moved = false;
  bool drawn = false;
  for (const PathSegment& seg : path.segments) {
    switch (seg.kind) {
      case PathSegmentKind::MoveTo:
        if (drawn) return false;
        moved = true;
        break;
      case PathSegmentKind::LineTo:
      case PathSegmentKind::QuadTo:
      case PathSegmentKind::CubicTo: drawn = true; break;
      case PathSegmentKind::Close: return moved && drawn;
    }
  }
  return false;
}

void place_characters_on_path(std::span<CharLayout> chars, const TextPathProps& text_path,
                              TextAlign align, Vec2 content_offset) {
  if (chars.empty() || text_path.path.segments.empty()) return;
  const Polyline line{sample_text_path(text_path.path)};
  const float total = line.total_length();
  if (line.sample_count() < 2 || !(total > 1e-6f)) return;

  const bool closed = is_text_path_closed(text_path.path);
  // A NaN margin would carry NaN into every position; it counts as 0.
  const float first = std::isnan(text_path.first_margin) ? 0.0f : text_path.first_margin;
  const float last = std::fmax(text_path.last_margin, 0.0f);
  float start = first;
  float end = total - last;
  if (closed) {
    start = text_on_path_wrap(first, total);
    const float a = text_on_path_wrap(total - last, total);
    float span = text_on_path_wrap(a - start, total);
    if (span <= 1e-6f) span = total;
    end = start + span;
  }
  const bool force = text_path.force_alignment && end >= start;

  // Records arrive line by line; a stable sort keeps text order within a
  // line even if a caller interleaves lines.
  std::vector<std::size_t> order(chars.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return chars[a].line_index < chars[b].line_index;
  });

  std::size_t begin = 0;
  while (begin < order.size()) {
    std::size_t stop = begin + 1;
    while (stop < order.size() && chars[order[stop]].line_index == chars[order[begin]].line_index) ++stop;
    const std::size_t n = stop - begin;

    float min_x = chars[order[begin]].position.x;
    float right = min_x + chars[order[begin]].advance;
    for (std::size_t k = begin; k < stop; ++k) {
      const CharLayout& ch = chars[order[k]];
      min_x = std::fmin(min_x, ch.position.x);
      right = std::fmax(right, ch.position.x + ch.advance);
    }
    const float width = std::fmax(right - min_x, 0.0f);
    float shift = 0.0f;
    if (align == TextAlign::Center) shift = -width / 2.0f;
    if (align == TextAlign::Right) shift = -width;

    for (std::size_t k = 0; k < n; ++k) {
      CharLayout& ch = chars[order[begin + k]];
      float d = 0.0f;
      if (force && n > 1) {
        d = start + (end - start) * static_cast<float>(k) / static_cast<float>(n - 1);
      } else if (force) {
        d = start;
      } else {
        d = content_offset.x + start + shift + (ch.position.x - min_x);
      }
      if (text_path.reverse) d = total - d;
      if (closed) d = text_on_path_wrap(d, total);

      const std::optional<PathFrame> frame = line.at(d);
      if (!frame) continue;
      const Vec2 t = text_path.reverse ? Vec2{-frame->tangent.x, -frame->tangent.y} : frame->tangent;
      const float y = ch.position.y;
      ch.position = frame->point + Vec2{-t.y, t.x} * y;
      if (text_path.perpendicular) {
        ch.rotation = t;
        turn_glyph(ch, t);
      } else {
        ch.rotation = {1.0f, 0.0f};
      }
    }
    begin = stop;
  }
}

void apply_text_path(std::span<CharLayout> chars, const TextProps& props) {
  if (props.layout_mode != TextLayoutMode::Horizontal || !props.text_path) return;
  place_characters_on_path(chars, *props.text_path, props.align, props.content_offset);
}

}  // namespace quorble::core::text
