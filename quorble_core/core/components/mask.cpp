#include "core/components/mask.h"

#include <nlohmann/json.hpp>

#include "core/base/json_write.h"
#include "core/base/lua_value.h"
#include "core/property/property_json_impl.h"

namespace quorble::core {

namespace {
constexpr std::string_view kLayerVariant = "Layer";
}  // namespace

JsonResult<MaskSource> read_mask_source_json(const Json& value) {
  auto tag = read_json_variant_tag(value);
  if (!tag) return tl::unexpected(std::move(tag.error()));
  const std::string_view names[] = {kLayerVariant};
  if (auto index = match_json_variant_name(tag->name, names); !index) {
    return tl::unexpected(std::move(index.error()));
  }
  if (tag->data == nullptr) return tl::unexpected(json_invalid_type_text("unit variant", "newtype variant"));
  auto name = read_json_string(*tag->data);
  if (!name) return tl::unexpected(std::move(name.error()).within(kLayerVariant));
  return MaskSource{std::move(*name)};
}

Json mask_source_to_json(const MaskSource& source) {
  Json object = Json::object();
  object[std::string(kLayerVariant)] = source.layer;
  return object;
}

void write_mask_source(JsonWriter& writer, const MaskSource& source) {
  writer.begin_object();
  writer.member(kLayerVariant, std::string_view(source.layer));
  writer.end_object();
}

void hash_into(const MaskSource& source, Hasher& hasher) {
  hasher.write_u64(0);
  hasher.write_str(source.layer);
}

std::optional<MaskSource> Animatable<MaskSource>::from_lua_value(lua_State* L, int index) {
  if (lua_kind(L, index) != LuaKind::String) return std::nullopt;
  auto text = lua_utf8_string(L, index);
  if (!text) return std::nullopt;
  return MaskSource{std::move(*text)};
}

template <>
struct ValueJson<MaskSource> {
  static JsonResult<MaskSource> read(const Json& v) { return read_mask_source_json(v); }
  static JsonResult<Json> to_tree(const MaskSource& s) { return mask_source_to_json(s); }
  static void write(JsonWriter& w, const MaskSource& s) { write_mask_source(w, s); }
};

QUORBLE_PROPERTY_JSON_TREE(MaskSource)
QUORBLE_PROPERTY_JSON_TEXT(MaskSource)

}  // namespace quorble::core
