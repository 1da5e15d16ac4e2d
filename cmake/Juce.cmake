# JUCE 8 is taken from Debian's source package, unpacked by tools/deps.sh into a cache outside
# the work tree (KAVRIN_CACHE, ~/.cache/kavrin by default); nothing of it is committed.
if(DEFINED ENV{KAVRIN_CACHE})
    set(KAVRIN_CACHE_DIR "$ENV{KAVRIN_CACHE}")
else()
    set(KAVRIN_CACHE_DIR "$ENV{HOME}/.cache/kavrin")
endif()
set(KAVRIN_JUCE_DIR "${KAVRIN_CACHE_DIR}/juce-8.0.6" CACHE PATH "JUCE 8 source tree")
if(NOT EXISTS "${KAVRIN_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "No JUCE tree in ${KAVRIN_JUCE_DIR}: run tools/deps.sh first")
endif()
add_subdirectory("${KAVRIN_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
