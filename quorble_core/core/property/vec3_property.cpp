#include "core/property/vec3_property.h"

#include <algorithm>
#include <cmath>

#include "core/base/numeric.h"
#include "core/base/text.h"

namespace quorble::core {

namespace {

// A tangent vector at or below this squared length counts as zero.
constexpr float kZeroTangentSquared = 1e-8f;
// Channel values closer than this identify a keyframe moved in time.
constexpr float kChannelValueTolerance = 1e-6f;

bool is_zero(const Vec3& v) noexcept {
  return v.x * v.x + v.y * v.y + v.z * v.z <= kZeroTangentSquared;
}

bool tangent_times_match(double a, double b) noexcept {
  const double d = a - b;
  return d < kTangentTimeTolerance && d > -kTangentTimeTolerance;
}

bool is_finite(const TimedSpatialTangent& t) noexcept {
  return std::isfinite(t.time) && Animatable<Vec3>::is_finite(t.incoming) &&
         Animatable<Vec3>::is_finite(t.outgoing);
}

void sort_by_time(std::vector<TimedSpatialTangent>& v) {
  std::stable_sort(v.begin(), v.end(), [](const TimedSpatialTangent& a, const TimedSpatialTangent& b) {
    return total_order_key(a.time) < total_order_key(b.time);
  });
}

Vec3 lerp3(const Vec3& a, const Vec3& b, float t) noexcept { return a + (b - a) * t; }
Vec2 lerp2(const Vec2& a, const Vec2& b, float t) noexcept { return a + (b - a) * t; }

Vec3 bezier_point(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float u) noexcept {
  const float mu = 1.0f - u;
  const float b0 = mu * mu * mu;
  const float b1 = 3.0f * u * mu * mu;
  const float b2 = 3.0f * u * u * mu;
  const float b3 = u * u * u;
  return {p0.x * b0 + p1.x * b1 + p2.x * b2 + p3.x * b3,
          p0.y * b0 + p1.y * b1 + p2.y * b2 + p3.y * b3,
          p0.z * b0 + p1.z * b1 + p2.z * b2 + p3.z * b3};
}

// bezier_point for the curve leaving `from` along `out` and arriving at `to`
// from `in`, computed in f64 and saturated to the finite f32 range: control
// points near +-3.4e38 overflow f32, and a finite motion path must not
// evaluate to an infinity or a NaN.
Vec3 bezier_point_wide(const Vec3& from, const Vec3& out, const Vec3& to, const Vec3& in,
                       float u) noexcept {
  const double w = u;
  const double mw = 1.0 - w;
  const double b0 = mw * mw * mw;
  const double b1 = 3.0 * w * mw * mw;
  const double b2 = 3.0 * w * w * mw;
  const double b3 = w * w * w;
  const auto axis = [&](float a, float o, float b, float i) {
    const double da = a;
    const double db = b;
    return finite_f32(da * b0 + (da + o) * b1 + (db + i) * b2 + db * b3, a);
  };
  return {axis(from.x, out.x, to.x, in.x), axis(from.y, out.y, to.y, in.y),
          axis(from.z, out.z, to.z, in.z)};
}

// Index i of the segment k[i].time <= t < k[i+1].time, or none.
template <class K>
std::optional<std::size_t> segment_containing(std::span<const K> ks, double t) {
  const auto it = std::upper_bound(ks.begin(), ks.end(), t,
                                   [](double x, const K& k) { return x < k.time; });
  if (it == ks.begin() || it == ks.end()) return std::nullopt;
  return static_cast<std::size_t>(it - ks.begin()) - 1;
}

}  // namespace

bool is_scalar_storage_expression(std::string_view text) {
  const std::string_view t = trim_white_space(text);
  if (t.empty()) return false;
  if (t.front() == '[' || t.front() == '{') return false;
  if (t == "-") return false;
  if (t.find(';') != std::string_view::npos || t.find('\n') != std::string_view::npos) return false;
  if (t.starts_with("Layer(")) return false;
  if (t.starts_with("LayerIndex(") || t.starts_with("LayerFixed(")) return false;
  return true;
}

bool operator==(const Vec3Property& a, const Vec3Property& b) {
  if (!(a.combined_ == b.combined_ && a.is_split_ == b.is_split_ && a.tangents_ == b.tangents_)) {
    return false;
  }
  for (Axis axis : {Axis::X, Axis::Y, Axis::Z}) {
    const Property<float>* x = a.stored_axis_track(axis);
    const Property<float>* y = b.stored_axis_track(axis);
    if ((x == nullptr) != (y == nullptr) || (x != nullptr && !(*x == *y))) return false;
  }
  return true;
}

const Property<float>* Vec3Property::stored_axis_track(Axis a) const noexcept {
  const std::optional<Property<float>>& track = split_[static_cast<int>(a)];
  if (!track) return nullptr;
  if (is_split_ || !track->keyframes().empty() || track->expression().has_value()) return &*track;
  return nullptr;
}

float Vec3Property::component(const Vec3& v, Axis a) noexcept {
  switch (a) {
    case Axis::X:
      return v.x;
    case Axis::Y:
      return v.y;
    case Axis::Z:
      return v.z;
  }
  return v.x;
}

void Vec3Property::set_component(Vec3& v, Axis a, float x) noexcept {
  switch (a) {
    case Axis::X:
      v.x = x;
      break;
    case Axis::Y:
      v.y = x;
      break;
    case Axis::Z:
      v.z = x;
      break;
  }
}

Property<float>& Vec3Property::ensure_axis_track(Axis a) {
  auto& track = split_track(a);
  if (!track) track.emplace(component(combined_.base(), a));
  return *track;
}

bool Vec3Property::restore_spatial_tangents(std::vector<TimedSpatialTangent> tangents) {
  for (const auto& t : tangents) {
    if (!is_finite(t)) return false;
  }
  sort_by_time(tangents);
  tangents_ = std::move(tangents);
  return true;
}

const TimedSpatialTangent* Vec3Property::find_tangent(double time) const noexcept {
  // The list is sorted by time and holds finite times only, so the entries
  // within the tolerance are contiguous and the first of them is the first
  // in list order. Playback looks two tangents up per frame.
  const auto it = std::lower_bound(
      tangents_.begin(), tangents_.end(), time,
      [](const TimedSpatialTangent& t, double x) { return t.time - x <= -kTangentTimeTolerance; });
  if (it != tangents_.end() && tangent_times_match(it->time, time)) return &*it;
  return nullptr;
}

SpatialTangent Vec3Property::spatial_tangent_at(double time) const {
  if (const auto* t = find_tangent(time)) return {t->incoming, t->outgoing};
  return {};
}

bool Vec3Property::has_combined_keyframe_near(double time) const noexcept {
  for (const auto& k : combined_.keyframes()) {
    if (tangent_times_match(k.time, time)) return true;
  }
  return false;
}

Vec3 Vec3Property::evaluate_combined_spatial(double time) const {
  const auto ks = combined_.keyframes();
  if (ks.size() < 2 || time <= ks.front().time || time >= ks.back().time) {
    return combined_.evaluate(time);
  }
  const auto seg = segment_containing(ks, time);
  if (!seg) return combined_.evaluate(time);  // NaN time
  const auto& l = ks[*seg];
  const auto& r = ks[*seg + 1];
  if (l.interpolation == InterpolationType::Hold) return l.value;
  const Vec3 o = spatial_tangent_at(l.time).outgoing;
  const Vec3 i = spatial_tangent_at(r.time).incoming;
  if (is_zero(o) && is_zero(i)) return combined_.evaluate(time);
  const float u = keyframe_interpolation_progress(l, r, time);
  const Vec3 p = bezier_point(l.value, l.value + o, r.value + i, r.value, u);
  if (Animatable<Vec3>::is_finite(p)) return p;
  return bezier_point_wide(l.value, o, r.value, i, u);
}

bool Vec3Property::insert_keyframe_at(double time) {
  if (is_split_ || combined_.expression() || !combined_.has_keyframes()) return false;
  if (!std::isfinite(time)) return false;
  if (has_combined_keyframe_near(time)) return true;
  const auto ks = combined_.keyframes();
  if (ks.size() < 2) return false;
  std::optional<std::size_t> seg;
  for (std::size_t j = 0; j + 1 < ks.size(); ++j) {
    if (ks[j].time < time && time < ks[j + 1].time) {
      seg = j;
      break;
    }
  }
  if (!seg) return false;
  // Copies: the list is edited below.
  const PropertyKeyframe<Vec3> l = ks[*seg];
  const PropertyKeyframe<Vec3> r = ks[*seg + 1];
  if (l.interpolation == InterpolationType::Hold) return false;

  const float u = keyframe_interpolation_progress(l, r, time);
  const SpatialTangent lt = spatial_tangent_at(l.time);
  const SpatialTangent rt = spatial_tangent_at(r.time);
  const bool spatial = !is_zero(lt.outgoing) || !is_zero(rt.incoming);

  Vec3 s{};
  Vec3 q0{}, q2{}, r0{}, r1{};
  const Vec3 p0 = l.value;
  const Vec3 p3 = r.value;
  if (spatial) {
    // De Casteljau split of the motion curve at the eased progress.
    const float v = std::clamp(u, 0.0f, 1.0f);
    const Vec3 p1 = p0 + lt.outgoing;
    const Vec3 p2 = p3 + rt.incoming;
    q0 = lerp3(p0, p1, v);
    const Vec3 q1 = lerp3(p1, p2, v);
    q2 = lerp3(p2, p3, v);
    r0 = lerp3(q0, q1, v);
    r1 = lerp3(q1, q2, v);
    s = lerp3(r0, r1, v);
  } else {
    s = p0 + (p3 - p0) * u;
  }

  PropertyKeyframe<Vec3> nk{time, s, kDefaultEaseIn, kDefaultEaseOut, l.interpolation};
  if (l.interpolation == InterpolationType::Bezier) {
    // Split the timing curve so both halves keep the segment's timing.
    const float p = clamped_segment_fraction(l.time, r.time, time);
    const Vec2 c1 = l.ease_out;
    const Vec2 c2 = r.ease_in;
    const float w = cubic_bezier_solve_parameter(p, c1.x, c2.x);
    const Vec2 a0 = c1 * w;
    const Vec2 a1 = lerp2(c1, c2, w);
    const Vec2 a2 = lerp2(c2, Vec2{1.0f, 1.0f}, w);
    const Vec2 b0 = lerp2(a0, a1, w);
    const Vec2 b1 = lerp2(a1, a2, w);
    const Vec2 c = lerp2(b0, b1, w);
    auto head = [](float num, float den) { return std::fabs(den) > 1e-6f ? num / den : 0.0f; };
    auto tail = [](float num, float cc) {
      return std::fabs(1.0f - cc) > 1e-6f ? (num - cc) / (1.0f - cc) : 1.0f;
    };
    const Vec2 l_out{head(a0.x, c.x), head(a0.y, c.y)};
    nk.ease_in = {head(b0.x, c.x), head(b0.y, c.y)};
    nk.ease_out = {tail(b1.x, c.x), tail(b1.y, c.y)};
    const Vec2 r_in{tail(a2.x, c.x), tail(a2.y, c.y)};
    combined_.edit_keyframe(*seg, [&](PropertyKeyframe<Vec3>& k) { k.ease_out = l_out; });
    combined_.edit_keyframe(*seg + 1, [&](PropertyKeyframe<Vec3>& k) { k.ease_in = r_in; });
  }

  combined_.add_keyframe_full(nk);

  if (spatial) {
    set_spatial_tangent({lt.incoming, q0 - p0}, l.time);
    set_spatial_tangent({r0 - s, r1 - s}, time);
    set_spatial_tangent({q2 - p3, rt.outgoing}, r.time);
  }
  return has_combined_keyframe_near(time);
}

void Vec3Property::set_spatial_tangent(const SpatialTangent& tangent, double time) {
  if (!std::isfinite(time) || !Animatable<Vec3>::is_finite(tangent.incoming) ||
      !Animatable<Vec3>::is_finite(tangent.outgoing)) {
    return;
  }
  if (!has_combined_keyframe_near(time)) return;
  if (is_zero(tangent.incoming) && is_zero(tangent.outgoing)) {
    remove_spatial_tangent(time);
    return;
  }
  for (auto& t : tangents_) {
    if (tangent_times_match(t.time, time)) {
      t.incoming = tangent.incoming;
      t.outgoing = tangent.outgoing;
      return;
    }
  }
  tangents_.push_back({time, tangent.incoming, tangent.outgoing});
  sort_by_time(tangents_);
}

void Vec3Property::remove_spatial_tangent(double time) {
  std::erase_if(tangents_,
                [time](const TimedSpatialTangent& t) { return tangent_times_match(t.time, time); });
}

void Vec3Property::remap_spatial_tangent_times(std::span<const std::pair<double, double>> pairs) {
  for (auto& t : tangents_) {
    for (const auto& [old_time, new_time] : pairs) {
      if (tangent_times_match(old_time, t.time)) {
        t.time = new_time;
        break;
      }
    }
  }
  if (tangents_.size() > 1) sort_by_time(tangents_);
  std::erase_if(tangents_, [this](const TimedSpatialTangent& t) {
    return !has_combined_keyframe_near(t.time);
  });
}

void Vec3Property::split_from_combined() {
  const Vec3 base = combined_.base();
  std::optional<Property<float>> tracks[3] = {Property<float>(base.x), Property<float>(base.y),
                                              Property<float>(base.z)};
  for (const auto& k : combined_.keyframes()) {
    for (int a = 0; a < 3; ++a) {
      tracks[a]->add_keyframe_full({k.time, component(k.value, static_cast<Axis>(a)), k.ease_in,
                                    k.ease_out, k.interpolation});
    }
  }
  combined_.clear_keyframes();
  combined_.set_expression(std::nullopt);
  tangents_.clear();
  for (int a = 0; a < 3; ++a) split_[a] = std::move(tracks[a]);
  is_split_ = true;
}

void Vec3Property::merge_to_combined() {
  const Vec3 old_base = combined_.base();
  std::optional<Property<float>> taken[3];
  for (int a = 0; a < 3; ++a) {
    taken[a] = std::move(split_[a]);
    split_[a].reset();
    if (!taken[a]) taken[a].emplace(component(old_base, static_cast<Axis>(a)));
  }
  combined_.set_base(Vec3{taken[0]->base(), taken[1]->base(), taken[2]->base()});
  combined_.clear_keyframes();
  combined_.set_expression(std::nullopt);

  std::vector<double> times;
  for (const auto& t : taken) {
    for (const auto& k : t->keyframes()) times.push_back(k.time);
  }
  std::sort(times.begin(), times.end());  // finite: tracks refuse other times
  std::vector<double> kept;
  for (double t : times) {
    if (kept.empty() || !keyframe_times_match(t, kept.back())) kept.push_back(t);
  }

  for (double t : kept) {
    Vec3 value{};
    const PropertyKeyframe<float>* easing = nullptr;
    for (int a = 0; a < 3; ++a) {
      const PropertyKeyframe<float>* match = nullptr;
      for (const auto& k : taken[a]->keyframes()) {
        if (keyframe_times_match(k.time, t)) {
          match = &k;
          break;
        }
      }
      set_component(value, static_cast<Axis>(a), match ? match->value : taken[a]->evaluate(t));
      if (match && !easing) easing = match;
    }
    PropertyKeyframe<Vec3> k{t, value};
    if (easing) {
      k.ease_in = easing->ease_in;
      k.ease_out = easing->ease_out;
      k.interpolation = easing->interpolation;
    }
    combined_.add_keyframe_full(k);
  }
  is_split_ = false;
  tangents_.clear();
}

std::optional<std::vector<PropertyKeyframe<float>>> Vec3Property::axis_keyframes(Axis a) const {
  std::vector<PropertyKeyframe<float>> out;
  if (is_split_) {
    const auto& track = split_track(a);
    if (!track) return std::nullopt;
    out.assign(track->keyframes().begin(), track->keyframes().end());
    return out;
  }
  if (!combined_.has_keyframes()) return std::nullopt;
  out.reserve(combined_.keyframes().size());
  for (const auto& k : combined_.keyframes()) {
    out.push_back({k.time, component(k.value, a), k.ease_in, k.ease_out, k.interpolation});
  }
  return out;
}

void Vec3Property::apply_axis_keyframe(Axis a, const PropertyKeyframe<float>& k) {
  if (!std::isfinite(k.time) || !std::isfinite(k.value)) return;
  if (is_split_) {
    ensure_axis_track(a).add_keyframe_full(k);
    return;
  }
  Vec3 value = evaluate_combined_spatial(k.time);
  set_component(value, a, k.value);
  combined_.add_keyframe_full({k.time, value, k.ease_in, k.ease_out, k.interpolation});
}

const std::optional<std::string>& Vec3Property::expression_z() const noexcept {
  static const std::optional<std::string> kNone;
  const auto& z = split_track(Axis::Z);
  if (z && z->expression()) return z->expression();
  const auto& own = combined_.expression();
  if (own && is_scalar_storage_expression(*own)) return own;
  return kNone;
}

Property<float> Vec3Property::make_synthetic(Axis a) const {
  Property<float> track(component(combined_.base(), a));
  std::vector<PropertyKeyframe<float>> ks;
  ks.reserve(combined_.keyframes().size());
  for (const auto& k : combined_.keyframes()) {
    ks.push_back({k.time, component(k.value, a), k.ease_in, k.ease_out, k.interpolation});
  }
  track.set_keyframes(std::move(ks));
  return track;
}

void Vec3Property::write_back(Axis a, Property<float> edited,
                              std::span<const PropertyKeyframe<Vec3>> snapshot) {
  write_back_channel_expression(a, edited);
  edited.set_expression(std::nullopt);
  const auto pairs = write_back_channel(edited, snapshot, a);
  remap_spatial_tangent_times(pairs);
}

void Vec3Property::write_back_channel_expression(Axis a, const Property<float>& edited) {
  const auto& e = edited.expression();
  const bool absent = !e || trim_white_space(*e).empty() || trim_white_space(*e) == "-";
  if (absent) {
    if (auto& track = split_track(a)) track->set_expression(std::nullopt);
    return;
  }
  ensure_axis_track(a).set_expression(*e);
  combined_.set_expression(std::nullopt);
}

std::vector<std::pair<double, double>> Vec3Property::write_back_channel(
    const Property<float>& edited, std::span<const PropertyKeyframe<Vec3>> snapshot, Axis a) {
  Vec3 base = combined_.base();
  set_component(base, a, edited.base());
  combined_.set_base(base);
  combined_.clear_keyframes();

  std::vector<bool> matched(snapshot.size(), false);
  std::vector<std::pair<double, double>> pairs;
  // The combined track as it was, for keyframes the snapshot cannot name.
  std::optional<Property<Vec3>> before;

  for (const auto& q : edited.keyframes()) {
    std::optional<std::size_t> m;
    for (std::size_t j = 0; j < snapshot.size() && !m; ++j) {
      if (!matched[j] && keyframe_times_match(snapshot[j].time, q.time)) m = j;
    }
    for (std::size_t j = 0; j < snapshot.size() && !m; ++j) {
      const float d = component(snapshot[j].value, a) - q.value;
      if (!matched[j] && d < kChannelValueTolerance && d > -kChannelValueTolerance) m = j;
    }
    Vec3 value{};
    if (m) {
      matched[*m] = true;
      pairs.emplace_back(snapshot[*m].time, q.time);
      value = snapshot[*m].value;
    } else if (snapshot.empty()) {
      value = combined_.base();
    } else {
      if (!before) {
        before.emplace(combined_.base());
        before->set_keyframes({snapshot.begin(), snapshot.end()});
      }
      value = before->evaluate(q.time);
    }
    set_component(value, a, q.value);
    combined_.add_keyframe_full({q.time, value, q.ease_in, q.ease_out, q.interpolation});
  }
  // Replacements by the add-or-replace rule may have moved a time slightly.
  combined_.set_keyframes({combined_.keyframes().begin(), combined_.keyframes().end()});
  return pairs;
}

}  // namespace quorble::core
