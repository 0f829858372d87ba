# quorble_package(<name> [DRIVER_LEAKS] [TESTS_PER_CASE] [SERIAL_SHARDS] [DEPS <targets>...] [TEST_DEPS <targets>...] [BENCH_DEPS <targets>...])
#
# One static library per package from every .cpp below the package directory
# (tests/ excluded), headers beside sources and included by their path below
# the package directory ("core/types/color.h"). When <package>/tests/ holds
# sources they become one GoogleTest executable <name>_tests registered with
# CTest; bench/<name>/ sources become one Google Benchmark program <name>_bench.
# DRIVER_LEAKS: the tests load GPU and window-system drivers that keep
# allocations past exit in modules they unload, so the sanitizer build checks
# their memory accesses but not leaks.
# SERIAL_SHARDS: the shards of the test program run one after another: its
# tests run the whole editor, whose preview disk cache and settings live in
# the per-user folders that every shard of one test run shares.
# TESTS_PER_CASE: CTest runs each test case in a process of its own whatever
# QUORBLE_TEST_SHARDS says, for test programs whose cases do not yet run
# safely one after another in one process.
#
# Unity builds: most of a build's CPU time goes into instantiating the same
# templates (the component field tables, nlohmann/json, fmt, GoogleTest's
# matchers) and generating their code once per source file, not into
# parsing. Compiling a few neighbouring sources as one translation unit
# instantiates each of those once per batch instead: the core library's
# batches of four take about 40% less CPU than the same files apart (its
# effect-kind files, once grouped by hand, now fall into the same batches).
# Files of one target share a translation unit, so their file-local helpers
# carry names specific to their file. A source with compile options of its
# own is compiled alone. QUORBLE_UNITY=OFF compiles every file alone and
# must keep building: nothing may rely on being merged.
option(QUORBLE_UNITY "Compile each package's sources in batches (unity build)" ON)
# Four sources per batch keep the heaviest batch (component kinds, GPU tests)
# near 1.5 GB of compiler memory and spread a cold build over enough steps
# for parallel jobs.
set(QUORBLE_UNITY_BATCH_SIZE 4 CACHE STRING "Sources per unity batch")

# How CTest runs a test program: as this many entries, each one GoogleTest
# shard of the program (GTEST_TOTAL_SHARDS / GTEST_SHARD_INDEX), or with 0
# one entry per test case. A test program's start (loading and relocating
# a binary of 100-200 MB, the libraries' static set-up) costs about a
# quarter of a CPU-second, more than most test cases: one process per case
# made the core tests take about seven times the CPU of one run of the
# program. Shards keep the processes few and still spread the programs
# over every core. With 0, `ctest -R <Suite.Case>` picks single cases; with
# shards, run a program directly with --gtest_filter for that.
set(QUORBLE_TEST_SHARDS 8 CACHE STRING "CTest entries per test program (0: one per test case)")

function(quorble_unity target)
  if(QUORBLE_UNITY)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${QUORBLE_UNITY_BATCH_SIZE})
  endif()
endfunction()

function(quorble_package name)
  cmake_parse_arguments(P "DRIVER_LEAKS;TESTS_PER_CASE;SERIAL_SHARDS" "" "DEPS;TEST_DEPS;BENCH_DEPS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})

  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  list(FILTER srcs EXCLUDE REGEX "^${dir}/tests/")
  if(NOT srcs)
    # A package directory may exist before its first source file lands.
    message(STATUS "${name}: no sources yet")
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${dir})
  target_link_libraries(${name} PUBLIC ${P_DEPS})
  # Tracking where each variable lives through optimised code costs about a
  # seventh of every library file's compile time; backtraces keep file and
  # line, a debugger shows more locals as optimised out.
  target_compile_options(${name} PRIVATE "$<$<AND:$<CONFIG:RelWithDebInfo>,$<CXX_COMPILER_ID:GNU>>:-fno-var-tracking-assignments>")
  quorble_unity(${name})

  file(GLOB_RECURSE test_srcs CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
  if(test_srcs)
    add_executable(${name}_tests ${test_srcs})
    target_include_directories(${name}_tests PRIVATE ${dir}/tests)
    target_link_libraries(${name}_tests PRIVATE ${name} GTest::gtest GTest::gmock GTest::gtest_main ${P_TEST_DEPS})
    target_compile_definitions(${name}_tests PRIVATE QUORBLE_TEST_DATA_DIR="${dir}/tests/data")
    # Line tables are enough for a failing test's backtrace, and full debug
    # information of the test framework's macros costs about a quarter of
    # each test file's compile time. The code under test is the optimised
    # library; the test files themselves are not optimised, which halves
    # their compile time on the template-heavy ones (about a fifth of a cold
    # build). The flow-based warnings (uninitialised reads among them) need
    # the optimiser, so they guard the libraries, not the test files.
    target_compile_options(${name}_tests PRIVATE "$<$<CONFIG:RelWithDebInfo>:-g1;-O0>")
    quorble_unity(${name}_tests)
    set(asan_env "")
    if(QUORBLE_SANITIZE AND P_DRIVER_LEAKS)
      set(asan_env "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
    endif()
    if(QUORBLE_TEST_SHARDS GREATER 0 AND NOT P_TESTS_PER_CASE)
      # Pass or fail by the exit status alone: a shard that skips one case
      # still fails when another case in it fails.
      math(EXPR last_shard "${QUORBLE_TEST_SHARDS} - 1")
      foreach(shard RANGE ${last_shard})
        set(shard_env GTEST_TOTAL_SHARDS=${QUORBLE_TEST_SHARDS} GTEST_SHARD_INDEX=${shard} ${asan_env})
        add_test(NAME ${name}_tests.shard${shard} COMMAND ${name}_tests)
        set_tests_properties(${name}_tests.shard${shard} PROPERTIES
          TIMEOUT 600
          ENVIRONMENT "${shard_env}")
        if(P_SERIAL_SHARDS)
          set_tests_properties(${name}_tests.shard${shard} PROPERTIES RESOURCE_LOCK ${name}_user_folders)
        endif()
      endforeach()
    else()
      set(test_env "")
      if(asan_env)
        set(test_env ENVIRONMENT "${asan_env}")
      endif()
      gtest_discover_tests(${name}_tests
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        PROPERTIES TIMEOUT 600 ${test_env})
    endif()
  endif()

  set(bench_dir ${PROJECT_SOURCE_DIR}/bench/${name})
  if(QUORBLE_BUILD_BENCH AND EXISTS ${bench_dir})
    file(GLOB_RECURSE bench_srcs CONFIGURE_DEPENDS ${bench_dir}/*.cpp)
    if(bench_srcs)
      add_executable(${name}_bench ${bench_srcs})
      target_link_libraries(${name}_bench PRIVATE ${name} benchmark::benchmark benchmark::benchmark_main ${P_BENCH_DEPS})
      target_compile_options(${name}_bench PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
      quorble_unity(${name}_bench)
    endif()
  endif()
endfunction()
