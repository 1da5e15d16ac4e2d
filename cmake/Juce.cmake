# JUCE 8 is taken from Debian's source package, unpacked by tools/deps.sh into a cache outside
# the work tree; nothing of it is committed.
set(KAVRIN_JUCE_DIR "$ENV{HOME}/.cache/kavrin/juce-8.0.6" CACHE PATH "JUCE 8 source tree")
if(NOT EXISTS "${KAVRIN_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "No JUCE tree in ${KAVRIN_JUCE_DIR}: run tools/deps.sh first")
endif()
add_subdirectory("${KAVRIN_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
