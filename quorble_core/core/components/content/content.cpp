#include "core/components/content/content.h"

#include <array>
#include <tuple>

#include "core/components/content/content_visit.h"

namespace quorble::core {

namespace {

using content_detail::visit_content_kind;
using content_detail::visit_record;

constexpr std::array<std::string_view, kContentKindCount> kKindKeys = {
    "shape", "path",     "solid",      "text",           "image", "video",
    "audio", "particle", "adjustment", "precomposition", "null",
};

// The names a kind's field list exposes to by-name operations, in
// declaration order.
template <class K>
constexpr std::size_t property_count() {
  if constexpr (requires { K::fields(); }) {
    return std::apply([](const auto&... d) { return ((d.meta.by_name ? 1u : 0u) + ... + 0u); },
                      K::fields());
  } else {
    return 0;
  }
}

template <class K>
constexpr auto property_infos_of() {
  std::array<PropertyInfo, property_count<K>()> out{};
  if constexpr (requires { K::fields(); }) {
    std::size_t i = 0;
    std::apply(
        [&](const auto&... d) { ((d.meta.by_name ? (out[i++] = PropertyInfo{d.name, 0}, 0) : 0), ...); },
        K::fields());
  }
  return out;
}

template <class K>
inline constexpr auto kContentPropertyInfos = property_infos_of<K>();

void* clone_record(ContentKind kind, const void* record) {
  return visit_record(kind, record, [](const auto& r) -> void* {
    return new std::remove_cvref_t<decltype(r)>(r);
  });
}

void destroy_record(ContentKind kind, void* record) noexcept {
  if (record == nullptr) return;
  visit_record(kind, record, [](auto& r) { delete &r; });
}

}  // namespace

std::string_view content_kind_name(ContentKind kind) noexcept {
  static constexpr std::array<std::string_view, kContentKindCount> kNames{
      "Shape", "Path",     "Solid",      "Text",           "Image", "Video",
      "Audio", "Particle", "Adjustment", "Precomposition", "Null"};
  const auto i = static_cast<std::size_t>(kind);
  return i < kNames.size() ? kNames[i] : std::string_view("Unknown");
}

std::string_view content_kind_key(ContentKind kind) noexcept {
  const auto i = static_cast<std::size_t>(kind);
  return i < kKindKeys.size() ? kKindKeys[i] : std::string_view{};
}

std::optional<ContentKind> find_content_kind(std::string_view name) noexcept {
  if (name.empty()) return std::nullopt;
  for (std::size_t i = 0; i < kKindKeys.size(); ++i) {
    const std::string_view key = kKindKeys[i];
    if (name.size() != key.size()) continue;
    // Either the key itself or the key with only its first letter in capitals.
    const char first = name.front();
    const bool first_ok =
        first == key.front() || first == static_cast<char>(key.front() - 'a' + 'A');
    if (first_ok && name.substr(1) == key.substr(1)) return static_cast<ContentKind>(i);
  }
  return std::nullopt;
}

std::span<const PropertyInfo> content_property_infos(ContentKind kind) noexcept {
  return visit_content_kind(kind, [](auto type) -> std::span<const PropertyInfo> {
    using K = typename decltype(type)::type;
    return kContentPropertyInfos<K>;
  });
}

std::span<const PropertyInfo> Content::animatable_properties() const noexcept {
  return content_property_infos(kind_);
}

Content Content::create_default(ContentKind kind) {
  switch (kind) {
    // The defaults of these three kinds are fixed by what new layers of the
    // kind look like, whatever their records start from.
    case ContentKind::Solid: {
      SolidContent s;
      s.solid_width = Property<float>(1920.0f);
      s.solid_height = Property<float>(1080.0f);
      s.fill_color = Property<ColorValue>(ColorValue::make_solid(Color{0.5f, 0.5f, 0.5f, 1.0f}));
      return Content(std::move(s));
    }
    case ContentKind::Adjustment: {
      AdjustmentContent a;
      a.composite_original = Property<float>(1.0f);
      a.affected_layer_count = Property<std::uint32_t>(0u);
      return Content(std::move(a));
    }
    case ContentKind::Precomposition: {
      PrecompositionContent p;
      p.composition_id = Property<std::uint32_t>(0u);
      p.width = Property<float>(1920.0f);
      p.height = Property<float>(1080.0f);
      p.time_offset = Property<float>(0.0f);
      p.time_stretch = Property<float>(100.0f);
      p.loop_enabled = Property<bool>(false);
      p.collapse_transformations = Property<bool>(false);
      p.volume = Property<float>(1.0f);
      return Content(std::move(p));
    }
    default:
      return visit_content_kind(kind, [](auto type) {
        using K = typename decltype(type)::type;
        return Content(kContentKindOf<K>, new K());
      });
  }
}

std::optional<Content> Content::create_default(std::string_view kind_name) {
  const auto kind = find_content_kind(kind_name);
  if (!kind) return std::nullopt;
  return create_default(*kind);
}

Content::Content(const Content& other)
    : kind_(other.kind_),
      record_(other.record_ ? clone_record(other.kind_, other.record_) : nullptr) {}

Content::Content(Content&& other) noexcept : kind_(other.kind_), record_(other.record_) {
  other.record_ = nullptr;
}

Content& Content::operator=(const Content& other) {
  if (this != &other) {
    void* copy = other.record_ ? clone_record(other.kind_, other.record_) : nullptr;
    destroy_record(kind_, record_);
    kind_ = other.kind_;
    record_ = copy;
  }
  return *this;
}

Content& Content::operator=(Content&& other) noexcept {
  if (this != &other) {
    destroy_record(kind_, record_);
    kind_ = other.kind_;
    record_ = other.record_;
    other.record_ = nullptr;
  }
  return *this;
}

Content::~Content() { destroy_record(kind_, record_); }

bool operator==(const Content& a, const Content& b) {
  if (a.kind_ != b.kind_) return false;
  if (a.record_ == nullptr || b.record_ == nullptr) return a.record_ == b.record_;
  return visit_record(a.kind_, a.record_, [&](const auto& r) {
    return r == *static_cast<const std::remove_cvref_t<decltype(r)>*>(b.record_);
  });
}

}  // namespace quorble::core
