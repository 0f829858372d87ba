#include "core/components/effect/effect.h"

#include "core/base/text.h"
#include "core/components/effect/effect_visit.h"

namespace quorble::core {

namespace {

void* effect_clone_record(EffectKind kind, const void* record) {
  return effect_detail::visit_record(kind, record, [](const auto& r) -> void* {
    return new std::remove_cvref_t<decltype(r)>(r);
  });
}

void effect_destroy_record(EffectKind kind, void* record) noexcept {
  if (record == nullptr) return;
  effect_detail::visit_record(kind, record, [](auto& r) { delete &r; });
}

constexpr std::string_view kTransformEffectScope = "Transform(effect).";

}  // namespace

Effect Effect::create_default(EffectKind kind) {
  return visit_effect_kind(kind, [](auto type) {
    using K = typename decltype(type)::type;
    return Effect(kEffectKindOf<K>, new K());
  });
}

std::optional<Effect> Effect::create_default(std::string_view name) {
  const auto kind = find_effect_kind(name);
  if (!kind) return std::nullopt;
  return create_default(*kind);
}

Effect::Effect(const Effect& other)
    : kind_(other.kind_),
      record_(other.record_ ? effect_clone_record(other.kind_, other.record_) : nullptr) {}

Effect::Effect(Effect&& other) noexcept : kind_(other.kind_), record_(other.record_) {
  other.record_ = nullptr;
}

Effect& Effect::operator=(const Effect& other) {
  if (this != &other) {
    void* copy = other.record_ ? effect_clone_record(other.kind_, other.record_) : nullptr;
    effect_destroy_record(kind_, record_);
    kind_ = other.kind_;
    record_ = copy;
  }
  return *this;
}

Effect& Effect::operator=(Effect&& other) noexcept {
  if (this != &other) {
    effect_destroy_record(kind_, record_);
    kind_ = other.kind_;
    record_ = other.record_;
    other.record_ = nullptr;
  }
  return *this;
}

Effect::~Effect() { effect_destroy_record(kind_, record_); }

bool operator==(const Effect& a, const Effect& b) {
  if (a.kind_ != b.kind_) return false;
  if (a.record_ == nullptr || b.record_ == nullptr) return a.record_ == b.record_;
  return effect_detail::visit_record(a.kind_, a.record_, [&](const auto& r) {
    return r == *static_cast<const std::remove_cvref_t<decltype(r)>*>(b.record_);
  });
}

std::span<const ComponentPropertyInfo> Effect::properties() const noexcept {
  return visit_effect_kind(kind_, [](auto type) -> std::span<const ComponentPropertyInfo> {
    using K = typename decltype(type)::type;
    return kPropertyInfos<K>;
  });
}

std::optional<std::string_view> Effect::display_name_override() const {
  const std::string_view own = trim_white_space(display_name());
  if (!own.empty()) return own;
  if (const auto* angle = get_if<AngleControlEffect>()) {
    const std::string_view label = trim_white_space(angle->label.base());
    if (!label.empty()) return label;
  }
  return std::nullopt;
}

std::string Effect::normalize_property_name(std::string_view name) const {
  if (kind_ == EffectKind::Transform && name.starts_with(kTransformEffectScope)) {
    std::string out("Transform.");
    out += name.substr(kTransformEffectScope.size());
    return out;
  }
  return std::string(name);
}

bool Effect::is_time_hash_dependent() const noexcept {
  switch (kind_) {
    case EffectKind::WaveWarp:
    case EffectKind::FractalNoise:
    case EffectKind::TurbulentDisplace:
    case EffectKind::Particle:
    case EffectKind::Echo:
    case EffectKind::DisplacementMap:
    case EffectKind::Ripple:
      return true;
    default:
      return false;
  }
}

const Property<bool>& Effect::is_enabled() const noexcept {
  return visit_effect(*this, [](const auto& r) -> const Property<bool>& { return r.is_enabled; });
}
Property<bool>& Effect::is_enabled() noexcept {
  return visit_effect(*this, [](auto& r) -> Property<bool>& { return r.is_enabled; });
}
const std::string& Effect::display_name() const noexcept {
  return visit_effect(*this, [](const auto& r) -> const std::string& { return r.display_name; });
}
void Effect::set_display_name(std::string name) {
  visit_effect(*this, [&](auto& r) { r.display_name = std::move(name); });
}

}  // namespace quorble::core
