# libFuzzer targets for the readers of untrusted text (host state chunks, preset files) and for
# the waveform display's path rasteriser, built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer. Configure them in a build folder of their own: the sanitizer flags
# reach every source of the shared code, JUCE included.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KAVRIN_BUILD_FUZZERS needs clang: configure with CC=clang CXX=clang++")
endif()

set(KAVRIN_SANITIZER_FLAGS
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)

# Coverage instrumentation without libFuzzer's main for everything the targets link.
target_compile_options(KAVRIN PRIVATE -fsanitize=fuzzer-no-link ${KAVRIN_SANITIZER_FLAGS})

function(kavrin_add_fuzzer target source)
    add_executable(${target} "${source}")
    kavrin_use_shared_code(${target})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer ${KAVRIN_SANITIZER_FLAGS})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer ${KAVRIN_SANITIZER_FLAGS})
endfunction()

kavrin_add_fuzzer(KavrinStateFuzzer "${CMAKE_SOURCE_DIR}/fuzz/StateFuzzer.cpp")
kavrin_add_fuzzer(KavrinPresetFuzzer "${CMAKE_SOURCE_DIR}/fuzz/PresetFuzzer.cpp")
kavrin_add_fuzzer(KavrinTraceFuzzer "${CMAKE_SOURCE_DIR}/fuzz/TraceRasteriserFuzzer.cpp")
