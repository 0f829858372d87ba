#pragma once

// The heap allocation counter of the core benchmarks: the program's
// operator new (defined once, in property_system_bench.cpp) counts every
// allocation while `g_counting` is set, so a benchmark can report how many
// allocations one call makes.

#include <atomic>
#include <cstdint>

namespace quorble_bench {

extern std::atomic<bool> g_counting;
extern std::atomic<std::uint64_t> g_allocations;

}  // namespace quorble_bench
