#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "core/base/slot_key.h"
#include "core/base/uuid.h"

namespace quorble::core {
namespace {

TEST(BaseSlotKey, OrdersByIndexThenVersionAndPrints) {
  std::vector<SlotKey> keys = {{2, 3}, {1, 5}, {2, 1}};
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<SlotKey>{{1, 5}, {2, 1}, {2, 3}}));
  EXPECT_NE((SlotKey{1, 1}), (SlotKey{1, 3}));
  EXPECT_EQ(slot_key_text({7, 3}, "EntityId"), "EntityId(7v3)");
  EXPECT_EQ(slot_key_text({4294967294u, 4294967295u}, "EntityId"), "EntityId(4294967294v4294967295)");
  EXPECT_EQ(slot_key_text(SlotKey::null(), "EntityId"), "EntityId(null)");
  EXPECT_TRUE((SlotKey{4294967295u, 9}).is_null());
  EXPECT_FALSE((SlotKey{0, 1}).is_null());
}

TEST(BaseUuid, GeneratesDistinctVersion4Texts) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const auto id = generate_uuid_v4();
    ASSERT_TRUE(id.has_value()) << id.error().message;
    const std::string text = id->to_string();
    ASSERT_EQ(text.size(), 36u);
    for (std::size_t pos : {8u, 13u, 18u, 23u}) EXPECT_EQ(text[pos], '-') << text;
    EXPECT_EQ(text[14], '4') << text;
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef-"), std::string::npos) << text;
    EXPECT_EQ(parse_uuid(text), *id);
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 64u);
}

TEST(BaseUuid, AppliesVersionAndVariantBitsAndParses) {
  std::array<std::uint8_t, 16> ones;
  ones.fill(0xFF);
  EXPECT_EQ(uuid_v4_from_random_bytes(ones).to_string(), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  std::array<std::uint8_t, 16> zeros{};
  EXPECT_EQ(uuid_v4_from_random_bytes(zeros).to_string(), "00000000-0000-4000-8000-000000000000");
  const auto parsed = parse_uuid("0123ABCD-4567-489A-bCdE-f0123456789a");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->to_string(), "0123abcd-4567-489a-bcde-f0123456789a");
  for (const char* bad : {"", "0123abcd45674 89abcdef0123456789a", "0123abcd-4567-489a-bcde-f0123456789", "g123abcd-4567-489a-bcde-f0123456789a",
                          "0123abcd-4567-489a-bcde_f0123456789a", "0123abcd-4567-489a-bcde-f0123456789ab"}) {
    EXPECT_EQ(parse_uuid(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace quorble::core
