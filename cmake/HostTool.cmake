# kavrin-host: a console host that loads any .vst3 bundle through JUCE's VST3 hosting, for the
# run command, the integration tests and anyone who wants to see the plug-in work without a DAW.
file(GLOB KAVRIN_HOST_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/host/*.cpp")
if(NOT KAVRIN_HOST_SOURCES)
    return()
endif()
juce_add_console_app(kavrin-host PRODUCT_NAME "kavrin-host")
target_sources(kavrin-host PRIVATE ${KAVRIN_HOST_SOURCES})
target_compile_definitions(kavrin-host PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_MODAL_LOOPS_PERMITTED=1)
# The screenshot reads the editor's window back from the X server.
find_package(X11 REQUIRED)
target_link_libraries(kavrin-host
    PRIVATE
        X11::X11
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_basics
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
