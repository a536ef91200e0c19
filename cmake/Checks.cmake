# Checks on the sources themselves, run by CTest with the unit tests. Their
# label, sources, keeps them out of the sanitizer run, which would only repeat
# them.

# The format: every C++ file as clang-format makes it.
add_test(NAME format COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-format)
set_tests_properties(format PROPERTIES LABELS sources)

# Every header compiles on its own: one translation unit per header of each
# target, built as the target's own sources are (its include paths,
# definitions, options and the libraries it links). The units are left out of
# `all`; the headers_alone test builds them, and fails naming the header.
function(tolvane_headers_alone)
    add_custom_target(headers_alone)
    foreach(target IN LISTS ARGN)
        get_target_property(directory ${target} SOURCE_DIR)
        get_target_property(sources ${target} SOURCES)
        set(units)
        foreach(source IN LISTS sources)
            if(source MATCHES "\\.h$")
                cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${directory}")
                cmake_path(RELATIVE_PATH source BASE_DIRECTORY "${PROJECT_SOURCE_DIR}"
                           OUTPUT_VARIABLE header)
                string(REGEX REPLACE "\\.h$" ".cpp" unit "${CMAKE_BINARY_DIR}/alone/${header}")
                file(CONFIGURE OUTPUT "${unit}" CONTENT "#include \"${header}\"\n")
                list(APPEND units "${unit}")
            endif()
        endforeach()

        add_library(${target}_alone OBJECT EXCLUDE_FROM_ALL ${units})
        set_target_properties(${target}_alone PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
        get_target_property(value ${target} INCLUDE_DIRECTORIES)
        if(value)
            target_include_directories(${target}_alone PRIVATE ${value})
        endif()
        get_target_property(value ${target} COMPILE_DEFINITIONS)
        if(value)
            target_compile_definitions(${target}_alone PRIVATE ${value})
        endif()
        get_target_property(value ${target} COMPILE_OPTIONS)
        if(value)
            target_compile_options(${target}_alone PRIVATE ${value})
        endif()
        get_target_property(value ${target} LINK_LIBRARIES)
        if(value)
            target_link_libraries(${target}_alone PRIVATE ${value})
        endif()
        add_dependencies(headers_alone ${target}_alone)
    endforeach()

    add_test(NAME headers_alone
             COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --config $<CONFIG>
                     --target headers_alone)
    set_tests_properties(headers_alone PROPERTIES LABELS sources)
endfunction()

set(libraries tolvane_core tolvane_commands tolvane_ui)
if(TARGET tolvane_batch)
    list(APPEND libraries tolvane_batch)
endif()
tolvane_headers_alone(${libraries})
