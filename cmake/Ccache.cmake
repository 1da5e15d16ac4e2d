# Repeat builds of the JUCE modules are most of the build time; ccache makes them cheap.
find_program(KAVRIN_CCACHE ccache)
if(KAVRIN_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${KAVRIN_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${KAVRIN_CCACHE}")
endif()
