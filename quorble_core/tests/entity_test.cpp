#include "core/types/entity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "core/base/hash.h"

namespace quorble::core {
namespace {

TEST(EntityIdTest, DiagnosticText) {
  const struct {
    EntityId id;
    const char* text;
  } cases[] = {
      {EntityId(7, 3), "EntityId(7v3)"},
      {EntityId(3, 1), "EntityId(3v1)"},
      {EntityId(0, 4294967295u), "EntityId(0v4294967295)"},
      {EntityId::null(), "EntityId(null)"},
      {EntityId(4294967295u, 9), "EntityId(null)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.id.to_string(), c.text);
}

TEST(EntityIdTest, OrdersByIndexThenVersionAndComparesBothFields) {
  std::vector<EntityId> ids = {EntityId(2, 3), EntityId(1, 5), EntityId(2, 1)};
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<EntityId>{EntityId(1, 5), EntityId(2, 1), EntityId(2, 3)}));
  EXPECT_NE(EntityId(2, 1), EntityId(2, 3));  // a removed layer's key never names the reuser
  EXPECT_TRUE(EntityId::null().is_null());
  EXPECT_FALSE(EntityId(0, 1).is_null());
}

TEST(EntityIdTest, HashFeedsIndexThenVersionAsLittleEndianU32) {
  Hasher expected;
  const unsigned char bytes[] = {2, 0, 0, 0, 1, 0, 0, 0};
  expected.write_bytes(bytes, sizeof bytes);
  Hasher a;
  EntityId(2, 1).hash_into(a);
  Hasher b;
  EntityId(1, 2).hash_into(b);
  EXPECT_EQ(a.finish(), expected.finish());
  EXPECT_NE(a.finish(), b.finish());
}

TEST(EntityTest, CreateKeepsNameAndGivesDistinctVersion4Ids) {
  std::set<std::string> seen;
  for (const std::string name : {"Layer", "Layer", "", "Ünïcode ✓"}) {
    auto entity = Entity::create(name);
    ASSERT_TRUE(entity.has_value()) << entity.error().message;
    EXPECT_EQ(entity->name, name);
    const std::string& id = entity->persistent_id;
    ASSERT_EQ(id.size(), 36u) << id;
    for (std::size_t i = 0; i < id.size(); ++i) {
      if (i == 8 || i == 13 || i == 18 || i == 23) {
        EXPECT_EQ(id[i], '-') << id;
      } else {
        EXPECT_TRUE((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f')) << id;
      }
    }
    EXPECT_EQ(id[14], '4') << id;
    EXPECT_NE(std::string_view("89ab").find(id[19]), std::string_view::npos) << id;
    EXPECT_TRUE(seen.insert(id).second) << "repeated id " << id;
  }
}

}  // namespace
}  // namespace quorble::core
