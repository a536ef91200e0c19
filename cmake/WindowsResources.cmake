# A Windows program's icon, version and manifest (cmake/windows/): it runs as
# the user who starts it, on Windows 10 and 11 as such, drawn at each
# monitor's own scale, with paths longer than 260 characters.
function(tolvane_windows_resources target description)
    set(program ${target})
    set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.exe.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.exe.manifest.in ${manifest} @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${target}.rc @ONLY)
    set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
                 ${manifest})
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
endfunction()
