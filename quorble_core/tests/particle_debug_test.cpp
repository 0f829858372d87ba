// The particle diagnostic switch and its process-wide line budget. The
// budget is read once per process, so each case runs in a child process of
// its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/render_graph.h"

namespace quorble::core {
namespace {

struct BudgetCase {
  const char* name;
  std::optional<const char*> flow, budget, pelkrin_flow, pelkrin_budget;
  int granted;  // of 500 calls
};

void set_or_clear(const char* variable, std::optional<const char*> value) {
  if (value) setenv(variable, *value, 1);
  else unsetenv(variable);
}

TEST(ParticleDebugBudget, TheSwitchAndTheBudgetFollowTheEnvironment) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const BudgetCase cases[] = {
      {"any-case true, default budget", "TRUE", {}, {}, {}, 400},
      {"explicit plus sign", "1", "+3", {}, {}, 3},
      {"fallback names", {}, {}, "true", "2", 2},
      {"fallback budget only", "1", {}, {}, "7", 7},
      {"primary set, fallback ignored", "yes", {}, "1", {}, 0},
      {"negative budget", "1", "-5", {}, {}, 0},
      {"unparsable budget", "1", "12x", {}, {}, 400},
      {"switch off", "0", "5", {}, {}, 0},
  };
  for (const BudgetCase& c : cases) {
    EXPECT_EXIT(
        {
          set_or_clear("QUORBLE_DEBUG_PARTICLE_FLOW", c.flow);
          set_or_clear("QUORBLE_DEBUG_PARTICLE_BUDGET", c.budget);
          set_or_clear("PELKRIN_DEBUG_PARTICLE_FLOW", c.pelkrin_flow);
          set_or_clear("PELKRIN_DEBUG_PARTICLE_BUDGET", c.pelkrin_budget);
          int granted = 0;
          for (int i = 0; i < 500; ++i) granted += particle_debug_budgeted() ? 1 : 0;
          std::fprintf(stderr, "granted=%d\n", granted);
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "granted=" + std::to_string(c.granted) + "\n")
        << c.name;
  }
}

TEST(ParticleDebugBudget, TheSwitchIsReadOnEveryCallAndASpentBudgetStaysSpent) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("PELKRIN_DEBUG_PARTICLE_FLOW");
        setenv("QUORBLE_DEBUG_PARTICLE_FLOW", "1", 1);
        setenv("QUORBLE_DEBUG_PARTICLE_BUDGET", "3", 1);
        int granted = particle_debug_budgeted() ? 1 : 0;
        // Off: nothing is granted and nothing spent.
        setenv("QUORBLE_DEBUG_PARTICLE_FLOW", "false", 1);
        for (int i = 0; i < 10; ++i) granted += particle_debug_budgeted() ? 10 : 0;
        setenv("QUORBLE_DEBUG_PARTICLE_FLOW", "1", 1);
        // The budget is not read again.
        setenv("QUORBLE_DEBUG_PARTICLE_BUDGET", "400", 1);
        for (int i = 0; i < 100; ++i) granted += particle_debug_budgeted() ? 1 : 0;
        std::fprintf(stderr, "granted=%d\n", granted);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "granted=3\n");
}

}  // namespace
}  // namespace quorble::core
