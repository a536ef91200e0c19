# Installs Tolvane like a desktop program (GNU layout) and packs it as a .deb:
#   cmake --install build/release --prefix ~/.local
#   cd build/release && cpack
include(GNUInstallDirs)

# Directories the install creates must be readable by every user whatever the
# umask of whoever builds the package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Debian's Maintainer field and the changelog's sign-off need an address. The
# project has none of its own yet: whoever packages Tolvane gives theirs; the
# default is a reserved name that no mail can reach (RFC 2606).
set(TOLVANE_PACKAGE_MAINTAINER "Tolvane packager <packager@tolvane.invalid>"
    CACHE STRING "The package's maintainer, \"Name <address>\"")

foreach(program tolvane tolvane-batch)
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Without the compiler's .comment section, as Debian's tools strip a binary.
    install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        --remove-section=.note \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
        COMMAND_ERROR_IS_FATAL ANY)")
    # Tolvane ships no libraries of its own: an $ORIGIN search path would only
    # let whatever lies next to the binary stand in for Qt.
    set_property(TARGET ${program} PROPERTY INSTALL_RPATH "")
endforeach()
add_subdirectory(data)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VENDOR "The Tolvane authors")
set(CPACK_PACKAGE_CONTACT ${TOLVANE_PACKAGE_MAINTAINER})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE) # MIT
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write object scripts for the game from one form")
set(CPACK_PACKAGE_DESCRIPTION "\
Tolvane writes object scripts for the game. Fill in the object's name, its
header values and its family, genus and species, describe a vendor, an
infusion, a food or a doll on its tab and press Generate; the script can be
edited, then saved as a .cos file in the current directory.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Added to the libraries found by dpkg-shlibdeps: without a platform plugin Qt
# cannot open the window at all, and without the design font's narrow face
# (DejaVu Sans Condensed) a wider one stands in and cuts the captions.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-extra")
# Qt's Wayland plugin, for a Wayland session: without it Qt falls back on
# XWayland where the session offers it, and otherwise cannot open the window.
# Qt's translations, for Qt's own texts (a box's context menu, a warning's
# buttons) in the user's language; without them they are English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")

include(CPack)
