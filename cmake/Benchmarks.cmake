# Google Benchmark target: benchmarks/*.cpp against the shared code (and libebur128 as the peer).
find_package(benchmark REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(EBUR128 REQUIRED IMPORTED_TARGET libebur128)
file(GLOB KAVRIN_BENCHMARK_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/benchmarks/*.cpp")
add_executable(KavrinBenchmarks ${KAVRIN_BENCHMARK_SOURCES})
kavrin_use_shared_code(KavrinBenchmarks)
# The display benchmarks draw the same signals as the display tests.
target_include_directories(KavrinBenchmarks PRIVATE "${CMAKE_SOURCE_DIR}/tests")
target_link_libraries(KavrinBenchmarks PRIVATE benchmark::benchmark benchmark::benchmark_main
    PkgConfig::EBUR128)

# One short pass in the test run, so a benchmark that no longer runs is noticed; the figures
# themselves are read from a full run (tools/benchmark.sh), never asserted.
if(KAVRIN_BUILD_TESTS)
    add_test(NAME benchmarks.run_once COMMAND KavrinBenchmarks --benchmark_min_time=0.01)
    set_tests_properties(benchmarks.run_once PROPERTIES TIMEOUT 600)
endif()
