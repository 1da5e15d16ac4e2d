# The plug-in: the shared code (target KAVRIN) and its VST3 bundle (target KAVRIN_VST3).
juce_add_plugin(KAVRIN
    PRODUCT_NAME "KAVRIN"
    COMPANY_NAME "Veltharon Varnu"
    COMPANY_WEBSITE ""
    COMPANY_EMAIL ""
    VERSION 1.2.0
    BUNDLE_ID "com.veltharonvarnu.kavrin"
    PLUGIN_MANUFACTURER_CODE Vlth
    PLUGIN_CODE Kvrn
    FORMATS VST3
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx Analyzer
    VST3_AUTO_MANIFEST TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB_RECURSE KAVRIN_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/source/*.cpp" "${CMAKE_SOURCE_DIR}/source/*.h")
target_sources(KAVRIN PRIVATE ${KAVRIN_SOURCES})
target_include_directories(KAVRIN PUBLIC "${CMAKE_SOURCE_DIR}/source")

include(Resources)

# Untrusted XML (host state, preset files) is parsed with Debian's libexpat.
find_package(EXPAT REQUIRED)

target_compile_definitions(KAVRIN
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        "kVstVersionString=\"VST 3.8.0\"")

target_link_libraries(KAVRIN
    PRIVATE
        kavrin_resources
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_gui_basics
        juce::juce_dsp
        EXPAT::EXPAT
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Targets that link the shared code directly (tests, benchmarks) need its include paths and
# definitions; the JUCE module sources themselves are already compiled into KAVRIN.
function(kavrin_use_shared_code target)
    target_link_libraries(${target} PRIVATE KAVRIN)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:KAVRIN,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:KAVRIN,COMPILE_DEFINITIONS>)
endfunction()

# The trace rasteriser's helpers pass their vectors by reference only, since its wide and plain
# builds pass a vector by value in different places; the compiler's report of one is an error.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties("${CMAKE_SOURCE_DIR}/source/editor/TraceRasteriser.cpp"
        PROPERTIES COMPILE_OPTIONS -Werror=psabi)
endif()
