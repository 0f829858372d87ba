#include <gtest/gtest.h>

#include <limits>
#include <string_view>

#include "core/composition/version_tracker.h"
#include "core/composition/evaluator.h"
#include "core/systems/property/property_cache_version.h"

namespace quorble::core {
namespace {

constexpr EntityId kPropertyCacheVersionLayer(1, 1);
constexpr EntityId kOther(2, 1);

class PropertyCacheVersionTest : public ::testing::Test {
 protected:
  VersionTracker tracker;
  Evaluator caches;

  std::uint64_t version(std::string_view name, EntityId layer = kPropertyCacheVersionLayer) {
    return property_cache_version_with_id(tracker, caches, layer, name, PropertyId::from_str(name));
  }
  void bump(std::string_view name, EntityId layer = kPropertyCacheVersionLayer) {
    tracker.increment_property_version(layer, PropertyId::from_str(name));
  }
};

TEST_F(PropertyCacheVersionTest, NewestStampOverEverySpellingOfTheName) {
  EXPECT_EQ(version("Blur[0].radius"), 0u);
  bump("Blur.radius");
  EXPECT_EQ(version("Blur[0].radius"), tracker.global_version());

  // A channel sees a bump of the whole value; the whole value does not see
  // a bump of one channel under a different spelling.
  bump("position");
  const std::uint64_t position = tracker.global_version();
  EXPECT_EQ(version("position_x"), position);
  EXPECT_EQ(version("position.y"), position);

  // The newest stamp wins wherever its name falls in the candidate list.
  bump("TRANSFORM.opacity");
  bump("LayerTransform.opacity");
  const std::uint64_t newest = tracker.global_version();
  bump("scale");
  EXPECT_EQ(version("opacity"), newest);

  // Stamps are per layer.
  EXPECT_EQ(version("opacity", kOther), 0u);
}

TEST_F(PropertyCacheVersionTest, MemoIsReusedUntilThatLayerChanges) {
  bump("opacity");
  const std::uint64_t first = version("opacity");
  const std::uint64_t misses = caches.property_cache_version_misses;
  EXPECT_EQ(version("opacity"), first);
  EXPECT_EQ(caches.property_cache_version_misses, misses);

  // Another layer's change leaves the memo valid.
  bump("opacity", kOther);
  EXPECT_EQ(version("opacity"), first);
  EXPECT_EQ(caches.property_cache_version_misses, misses);

  // Any change of the same layer, even of an unrelated property, recomputes.
  bump("scale");
  EXPECT_EQ(version("opacity"), first);
  EXPECT_EQ(caches.property_cache_version_misses, misses + 1);
  bump("opacity");
  EXPECT_EQ(version("opacity"), tracker.global_version());
  EXPECT_EQ(caches.property_cache_version_misses, misses + 2);

  // Clearing the caches empties the memo; the statistic stays.
  caches.clear_cache();
  EXPECT_TRUE(caches.property_cache_versions.empty());
  EXPECT_EQ(caches.property_cache_version_misses, misses + 2);
  EXPECT_EQ(version("opacity"), tracker.global_version());
  EXPECT_EQ(caches.property_cache_version_misses, misses + 3);
}

TEST_F(PropertyCacheVersionTest, TheMissCounterSaturates) {
  caches.property_cache_version_misses = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(version("opacity"), 0u);
  EXPECT_EQ(caches.property_cache_version_misses, std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace quorble::core
