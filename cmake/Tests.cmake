# One GoogleTest executable per folder under tests/ that mirrors source/, plus the integration
# tests that drive the built bundle through the host tool.
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(EBUR128 REQUIRED IMPORTED_TARGET libebur128)
include(GoogleTest)

function(kavrin_add_test_folder folder target)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/tests/${folder}/*.h")
    if(NOT sources)
        return()
    endif()
    add_executable(${target} ${sources} "${CMAKE_SOURCE_DIR}/tests/common/TestMain.cpp")
    kavrin_use_shared_code(${target})
    target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock PkgConfig::EBUR128)
    target_compile_definitions(${target} PRIVATE
        KAVRIN_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    # Discovery at test time keeps the build independent of a display.
    # Value-parameterised tests keep their index in the name: printed values can hold addresses.
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
        PROPERTIES TIMEOUT 600)
endfunction()

kavrin_add_test_folder(engine KavrinEngineTests)
kavrin_add_test_folder(kit KavrinKitTests)
kavrin_add_test_folder(editor KavrinEditorTests)

# The committed typefaces must be exactly what the subset script makes from Debian's fonts.
add_test(NAME fonts.match_the_script
    COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/tools/make_font_subset.py" --check)

# Integration: the installed-layout bundle through the host tool and the Steinberg validator.
# Scripts are tests/integration/*.sh; shared shell code there is named *.bash so it is not a test.
file(GLOB KAVRIN_INTEGRATION_SCRIPTS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/integration/*.sh")
if(TARGET kavrin-host)
    get_target_property(KAVRIN_VST3_DIR KAVRIN_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
    foreach(script ${KAVRIN_INTEGRATION_SCRIPTS})
        get_filename_component(name "${script}" NAME_WE)
        add_test(NAME integration.${name}
            COMMAND bash "${script}" "$<TARGET_FILE:kavrin-host>" "${KAVRIN_VST3_DIR}"
            WORKING_DIRECTORY "${CMAKE_BINARY_DIR}")
        set_tests_properties(integration.${name} PROPERTIES TIMEOUT 900 LABELS integration)
    endforeach()
endif()
