# Typefaces and the icon, compiled in as binary data (namespace BinaryData).
file(GLOB KAVRIN_RESOURCE_FILES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/resources/fonts/*.ttf"
    "${CMAKE_SOURCE_DIR}/resources/*.svg")
if(NOT KAVRIN_RESOURCE_FILES)
    # juce_add_binary_data needs at least one file; keep the target so the link line is stable.
    file(WRITE "${CMAKE_BINARY_DIR}/kavrin_placeholder.txt" "")
    set(KAVRIN_RESOURCE_FILES "${CMAKE_BINARY_DIR}/kavrin_placeholder.txt")
endif()
juce_add_binary_data(kavrin_resources SOURCES ${KAVRIN_RESOURCE_FILES})
set_target_properties(kavrin_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)
