// The stored form of a layer's content: {"<kind key>": record}.

#include <nlohmann/json.hpp>

#include "core/components/content/content.h"
#include "core/components/content/content_visit.h"
#include "core/component/field_json_impl.h"

namespace quorble::core {

JsonResult<Json> Content::serialize() const {
  auto body = content_detail::visit_content(*this, [](const auto& r) { return r.serialize(); });
  if (!body) return tl::unexpected(std::move(body.error()));
  Json out = Json::object();
  out[std::string(content_kind_key(kind_))] = std::move(*body);
  return out;
}

JsonResult<void> Content::serialize(JsonWriter& writer) const {
  writer.begin_object();
  writer.key(content_kind_key(kind_));
  auto body = content_detail::visit_content(*this, [&writer](const auto& r) -> JsonResult<void> {
    using K = std::remove_cvref_t<decltype(r)>;
    if constexpr (std::is_same_v<K, NullContent>) {
      writer.begin_object();
      writer.end_object();
      return {};
    } else {
      return write_component_json(writer, r);
    }
  });
  if (!body) return body;
  writer.end_object();
  return {};
}

JsonResult<Content> Content::deserialize(const Json& value) {
  if (!value.is_object()) {
    return tl::unexpected(json_custom_error("Content must be an externally tagged object"));
  }
  if (value.size() != 1) {
    return tl::unexpected(json_custom_error("Content must contain exactly one variant"));
  }
  // Key and value through a named iterator: a structured binding of
  // `*value.items().begin()` would refer into a temporary iteration proxy.
  const auto entry = value.cbegin();
  const std::string& tag = entry.key();
  const auto kind = find_content_kind(tag);
  if (!kind) {
    return tl::unexpected(json_custom_error("unknown Content variant '" + tag + "'"));
  }
  const Json& body = entry.value();
  return content_detail::visit_content_kind(*kind, [&](auto type) -> JsonResult<Content> {
    using K = typename decltype(type)::type;
    auto record = K::deserialize(body);
    if (!record) return tl::unexpected(std::move(record.error()));
    return Content(std::move(*record));
  });
}

}  // namespace quorble::core
