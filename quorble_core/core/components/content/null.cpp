#include "core/components/content/null.h"

#include <span>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/component/field_ops_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(NullContent)

JsonResult<NullContent> NullContent::deserialize(const Json& value) {
  // No fields: any object's members are skipped, an array must be empty.
  auto r = read_json_record(value, kTypeName, std::span<const JsonFieldSpec>{},
                            [](std::size_t, const Json&) { return JsonResult<void>{}; });
  if (!r) return tl::unexpected(std::move(r.error()));
  return NullContent{};
}

JsonResult<Json> NullContent::serialize() const { return Json::object(); }

}  // namespace quorble::core
