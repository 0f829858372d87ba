#include "api/project/content_revision.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "api/diagnostics/general_error.h"
#include "core/base/json_write.h"

namespace quorble::api::project {
namespace {

using Json = nlohmann::json;

DocumentContentRevision revision(const char* text) { return *project_content_revision_from_value(Json::parse(text)); }

TEST(ContentRevision, IgnoresLastOpenedStateKeyOrderAndFormatting) {
  const auto base = revision(R"({"version":7,"name":"a","last_opened_composition_id":3,"last_opened_time":2.5,"c":[{"y":1,"x":2}]})");
  EXPECT_EQ(base, revision(R"({"c":[{"x":2,"y":1}],  "name":"a","version":7,"last_opened_composition_id":9})"));
  EXPECT_EQ(base, revision(R"({"version":7,"name":"a","c":[{"y":1,"x":2}]})"));
  EXPECT_NE(base, revision(R"({"version":7,"name":"b","c":[{"y":1,"x":2}]})"));
  EXPECT_NE(revision(R"({"c":[1,2]})"), revision(R"({"c":[2,1]})"));
  EXPECT_EQ(base, revision(R"({"version":7,"name":"a","c":[{"y":1,"x":2}]})"));
}

TEST(ContentRevision, NonObjectDocumentIsRefused) {
  auto r = project_content_revision_from_value(Json::array());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "ProjectData did not serialize as an object");
}

TEST(CanonicalJson, KeysInByteOrderAtEveryDepth) {
  const Json v = canonical_json_value(Json::parse(R"({"b":1,"a":[{"d":1,"c":2}],"ab":0,"B":0})"));
  EXPECT_EQ(core::json_to_text(v), R"({"B":0,"a":[{"c":2,"d":1}],"ab":0,"b":1})");
}

}  // namespace
}  // namespace quorble::api::project
