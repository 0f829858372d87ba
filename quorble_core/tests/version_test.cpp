#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "core/base/version.h"

TEST(Version, IsSemanticVersionText) {
  std::string_view v = quorble::core::version_string();
  EXPECT_EQ(std::count(v.begin(), v.end(), '.'), 2);
}
