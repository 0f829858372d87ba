#include "core/property/vec3_compound.h"

#include <cmath>
#include <deque>

#include "core/systems/property/evaluate_vec3.h"

namespace quorble::core {

namespace {

constexpr Axis kAxes[3] = {Axis::X, Axis::Y, Axis::Z};
constexpr char kLetters[3] = {'x', 'y', 'z'};

// The expression the channel shows in the combined state.
std::optional<std::string> combined_channel_expression(const Vec3Property& p, Axis a) {
  if (a == Axis::Z) return p.expression_z();
  const auto& track = p.split_track(a);
  if (track && track->expression()) return track->expression();
  return std::nullopt;
}

Property<float> combined_channel_track(const Vec3Property& p, Axis a) {
  Property<float> track = p.make_synthetic(a);
  track.set_expression(combined_channel_expression(p, a));
  return track;
}

// The combined state's channel tracks handed to read-only visitors. Every
// frame reads the transform channels of every animated layer this way, so
// each nesting level (a visitor may run an expression that reads another
// channel) owns one scratch track that keeps its keyframe storage; reading
// the same channels frame after frame allocates nothing. A deque keeps the
// outer levels' tracks in place while inner levels add theirs.
class ChannelScratch {
 public:
  class Lease {
   public:
    explicit Lease(ChannelScratch& owner) : owner_(owner) {
      if (owner_.depth_ == owner_.tracks_.size()) owner_.tracks_.emplace_back(0.0f);
      track_ = &owner_.tracks_[owner_.depth_++];
    }
    ~Lease() { --owner_.depth_; }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Property<float>& track() { return *track_; }

   private:
    ChannelScratch& owner_;
    Property<float>* track_;
  };

 private:
  std::deque<Property<float>> tracks_;
  std::size_t depth_ = 0;
};

// The same track combined_channel_track builds, written into `out`.
void fill_combined_channel_track(const Vec3Property& p, Axis a, Property<float>& out) {
  out.clear_keyframes();
  out.set_base(Vec3Property::component(p.combined().base(), a));
  for (const auto& k : p.combined().keyframes()) {
    out.add_keyframe_internal(Vec3Property::component(k.value, a), k.interpolation, k.time,
                              k.ease_in, k.ease_out);
  }
  static const std::optional<std::string> kNone;
  const std::optional<std::string>* expression = &kNone;
  if (a == Axis::Z) {
    expression = &p.expression_z();
  } else if (const auto& track = p.split_track(a); track && track->expression()) {
    expression = &track->expression();
  }
  // Replaced only when it differs, so an unchanged text is not copied.
  if (out.expression() != *expression) out.set_expression(*expression);
}

}  // namespace

std::optional<std::vector<Keyframe>> get_keyframes_axis(const Vec3Property& p, Axis a) {
  auto ks = p.axis_keyframes(a);
  if (!ks) return std::nullopt;
  std::vector<Keyframe> out;
  out.reserve(ks->size());
  for (const auto& k : *ks) {
    Keyframe r;
    r.time = k.time;
    r.value = k.value;
    r.ease_in = k.ease_in;
    r.ease_out = k.ease_out;
    r.interpolation = k.interpolation;
    out.push_back(std::move(r));
  }
  return out;
}

void apply_keyframe_axis(Vec3Property& p, Axis a, const Keyframe& k) {
  p.apply_axis_keyframe(a, {k.time, k.value, k.ease_in, k.ease_out, k.interpolation});
}

std::optional<Axis> compound_channel(std::string_view suffix) noexcept {
  if (suffix.empty()) return Axis::X;
  if (suffix.size() != 2 || (suffix[0] != '_' && suffix[0] != '.')) return std::nullopt;
  switch (suffix[1]) {
    case 'x':
      return Axis::X;
    case 'y':
      return Axis::Y;
    case 'z':
      return Axis::Z;
    default:
      return std::nullopt;
  }
}

bool cp_view_f32(const Vec3Property& p, std::string_view suffix,
                 FunctionRef<void(const Property<float>&)> visitor) {
  const auto a = compound_channel(suffix);
  if (!a) return false;
  if (p.is_split()) {
    if (const auto& track = p.split_track(*a)) visitor(*track);
    return true;
  }
  thread_local ChannelScratch scratch;
  ChannelScratch::Lease lease(scratch);
  fill_combined_channel_track(p, *a, lease.track());
  visitor(lease.track());
  return true;
}

bool cp_access_f32(Vec3Property& p, std::string_view suffix,
                   FunctionRef<void(Property<float>&)> visitor) {
  const auto a = compound_channel(suffix);
  if (!a) return false;
  if (p.is_split()) {
    visitor(p.ensure_axis_track(*a));
    return true;
  }
  const std::vector<PropertyKeyframe<Vec3>> snapshot(p.combined().keyframes().begin(),
                                                      p.combined().keyframes().end());
  // The track carries the channel's current expression, so a visitor that
  // only edits keyframes or the base gives it back unchanged and the
  // write-back keeps it instead of deleting it.
  Property<float> track = combined_channel_track(p, *a);
  visitor(track);
  p.write_back(*a, std::move(track), snapshot);
  return true;
}

std::optional<float> cp_get_base_f32(const Vec3Property& p, std::string_view suffix) {
  const auto a = compound_channel(suffix);
  if (!a) return std::nullopt;
  const auto& track = p.split_track(*a);
  if (p.is_split() && track) return track->base();
  return Vec3Property::component(p.combined().base(), *a);
}

void cp_set_base_f32(Vec3Property& p, std::string_view suffix, float value) {
  const auto a = compound_channel(suffix);
  if (!a || !std::isfinite(value)) return;
  Vec3 base = p.combined().base();
  Vec3Property::set_component(base, *a, value);
  p.combined().set_base(base);
  if (auto& track = p.split_track(*a)) track->set_base(value);
}

std::optional<std::vector<Keyframe>> cp_get_keyframes(const Vec3Property& p,
                                                      std::string_view suffix) {
  const auto a = compound_channel(suffix);
  if (!a) return std::nullopt;
  return get_keyframes_axis(p, *a);
}

bool cp_has_keyframes(const Vec3Property& p, std::string_view suffix) {
  const auto a = compound_channel(suffix);
  if (!a) return false;
  if (!p.is_split()) return p.combined().has_keyframes();
  const auto& track = p.split_track(*a);
  return track && track->has_keyframes();
}

void cp_apply_keyframe(Vec3Property& p, std::string_view suffix, const Keyframe& k) {
  if (const auto a = compound_channel(suffix)) apply_keyframe_axis(p, *a, k);
}

void cp_remove_keyframe(Vec3Property& p, std::string_view suffix, double time) {
  const auto a = compound_channel(suffix);
  if (!a) return;
  if (!p.is_split()) {
    p.combined().remove_keyframe(time);
    p.remove_spatial_tangent(time);
    return;
  }
  if (auto& track = p.split_track(*a)) track->remove_keyframe(time);
}

void cp_shift_keyframes(Vec3Property& p, std::string_view suffix, double delta) {
  const auto a = compound_channel(suffix);
  if (!a || !std::isfinite(delta)) return;
  if (p.is_split()) {
    if (auto& track = p.split_track(*a)) track->shift_keyframes(delta);
    return;
  }
  if (*a != Axis::X) return;
  if (!p.combined().shift_keyframes(delta)) return;
  std::vector<TimedSpatialTangent> tangents(p.spatial_tangents().begin(),
                                            p.spatial_tangents().end());
  for (auto& t : tangents) t.time += delta;
  p.restore_spatial_tangents(std::move(tangents));
}

void cp_hash_evaluated(const Vec3Property& p, const EvaluationContext& ctx, EntityId entity,
                       std::string_view name, Hasher& hasher, double time) {
  Vec3 v{};
  if (!p.is_split()) {
    v = evaluate_vec3_property(ctx, entity, p, name, time);
  } else {
    for (int i = 0; i < 3; ++i) {
      Vec3Property::set_component(v, kAxes[i],
                                  evaluate_axis_by_name(ctx, entity, name, kLetters[i], time));
    }
  }
  hasher.write_f32(v.x);
  hasher.write_f32(v.y);
  hasher.write_f32(v.z);
}

void cp_evaluate_and_update(Vec3Property& p, const EvaluationContext& ctx, EntityId entity,
                            std::string_view name, double time) {
  if (!p.is_split()) {
    const Vec3 v = evaluate_vec3_property(ctx, entity, p, name, time);
    // A non-finite evaluation keeps the old base (set_base refuses it).
    p.combined().set_base(v);
    p.combined().clear_keyframes();
    p.restore_spatial_tangents({});
    return;
  }
  Vec3 v = p.combined().base();
  for (int i = 0; i < 3; ++i) {
    if (p.split_track(kAxes[i])) {
      const float c = evaluate_axis_by_name(ctx, entity, name, kLetters[i], time);
      if (std::isfinite(c)) Vec3Property::set_component(v, kAxes[i], c);
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (auto& track = p.split_track(kAxes[i])) {
      track->set_base(Vec3Property::component(v, kAxes[i]));
      track->clear_keyframes();
    }
  }
  p.combined().set_base(v);
}

}  // namespace quorble::core
