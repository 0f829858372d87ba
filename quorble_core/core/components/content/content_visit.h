#pragma once

// Typed dispatch over the eleven content records. Include only from the
// content's own .cpp files: it pulls in every record's header.

#include <type_traits>
#include <utility>

#include "core/components/content/adjustment.h"
#include "core/components/content/audio.h"
#include "core/components/content/content.h"
#include "core/components/content/image.h"
#include "core/components/content/null.h"
#include "core/components/content/particle.h"
#include "core/components/content/path.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/shape.h"
#include "core/components/content/solid.h"
#include "core/components/content/text.h"
#include "core/components/content/video.h"

namespace quorble::core::content_detail {

// Calls fn(std::type_identity<K>{}) with the record type of `kind`.
template <class Fn>
decltype(auto) visit_content_kind(ContentKind kind, Fn&& fn) {
  switch (kind) {
    case ContentKind::Shape: return fn(std::type_identity<ShapeContent>{});
    case ContentKind::Path: return fn(std::type_identity<PathContent>{});
    case ContentKind::Solid: return fn(std::type_identity<SolidContent>{});
    case ContentKind::Text: return fn(std::type_identity<TextContent>{});
    case ContentKind::Image: return fn(std::type_identity<ImageContent>{});
    case ContentKind::Video: return fn(std::type_identity<VideoContent>{});
    case ContentKind::Audio: return fn(std::type_identity<AudioContent>{});
    case ContentKind::Particle: return fn(std::type_identity<ParticleContent>{});
    case ContentKind::Adjustment: return fn(std::type_identity<AdjustmentContent>{});
    case ContentKind::Precomposition: return fn(std::type_identity<PrecompositionContent>{});
    case ContentKind::Null: break;
  }
  return fn(std::type_identity<NullContent>{});
}

// Calls fn(record) with the typed record behind `record`.
template <class R, class Fn>
decltype(auto) visit_record(ContentKind kind, R* record, Fn&& fn) {
  return visit_content_kind(kind, [&](auto type) -> decltype(auto) {
    using K = typename decltype(type)::type;
    using Typed = std::conditional_t<std::is_const_v<R>, const K, K>;
    return fn(*static_cast<Typed*>(record));
  });
}

template <class Fn>
decltype(auto) visit_content(Content& c, Fn&& fn) {
  return visit_record(c.kind(), c.record(), std::forward<Fn>(fn));
}
template <class Fn>
decltype(auto) visit_content(const Content& c, Fn&& fn) {
  return visit_record(c.kind(), c.record(), std::forward<Fn>(fn));
}

}  // namespace quorble::core::content_detail
