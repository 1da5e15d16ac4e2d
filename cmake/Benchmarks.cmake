# Google Benchmark target: benchmarks/*.cpp against the shared code (and libebur128 as the peer).
find_package(benchmark REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(EBUR128 REQUIRED IMPORTED_TARGET libebur128)
file(GLOB KAVRIN_BENCHMARK_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/benchmarks/*.cpp")
add_executable(KavrinBenchmarks ${KAVRIN_BENCHMARK_SOURCES})
kavrin_use_shared_code(KavrinBenchmarks)
target_link_libraries(KavrinBenchmarks PRIVATE benchmark::benchmark benchmark::benchmark_main
    PkgConfig::EBUR128)
