# Debian packages through CPack (tools/package.sh): `zamuro` holds everything
# installed without a component (the window, zamuro-cli, their manuals and
# completions, the desktop files); `zamuro-render` holds the renderer, the
# only part that needs Qt WebEngine, so a user can leave it out.
set(ZAMURO_PACKAGE_MAINTAINER "The ZAMURO developers <zamuro@users.noreply.github.com>"
    CACHE STRING "Maintainer named in the Debian packages")
set(ZAMURO_HOMEPAGE "https://github.com/zamuro/zamuro")

# Every package carries its copyright and changelog in /usr/share/doc/NAME,
# the changelog compressed without a time stamp as Debian asks (named as a
# native package names it: the version has no Debian revision).
set(zamuro_packages zamuro)
if(TARGET zamuro-render)
    list(APPEND zamuro_packages render)
endif()
string(TIMESTAMP zamuro_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(component IN LISTS zamuro_packages)
    if(component STREQUAL "render")
        set(package zamuro-render)
    else()
        set(package zamuro)
    endif()
    set(doc ${CMAKE_BINARY_DIR}/packaging/${package})
    file(MAKE_DIRECTORY ${doc})
    configure_file(${CMAKE_SOURCE_DIR}/resources/debian/changelog.in ${doc}/changelog
                   @ONLY)
    execute_process(COMMAND gzip -9nf ${doc}/changelog RESULT_VARIABLE gzip_failed)
    if(gzip_failed)
        message(FATAL_ERROR "gzip could not compress ${doc}/changelog")
    endif()
    install(FILES resources/debian/copyright ${doc}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zamuro)
set(CPACK_PACKAGE_VERSION ${ZAMURO_VERSION})
set(CPACK_PACKAGE_VENDOR "The ZAMURO developers")
set(CPACK_PACKAGE_CONTACT ${ZAMURO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress_manuals.cmake)
set(CPACK_COMPONENTS_ALL ${zamuro_packages})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZAMURO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZAMURO_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SOURCE zamuro)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_ZAMURO_PACKAGE_NAME zamuro)
set(CPACK_DEBIAN_ZAMURO_PACKAGE_RECOMMENDS zamuro-render)
# Loaded when a browser's keyring is first asked, so no program names it.
set(CPACK_DEBIAN_ZAMURO_PACKAGE_DEPENDS libsecret-1-0)
set(CPACK_DEBIAN_ZAMURO_DESCRIPTION
    "harvester of the media files a web page names
ZAMURO fetches one web page, finds the files it names after a tag keyword
(EMBED, SRC, ...) or anywhere in the page, and downloads every picture,
sound, movie or text file into a folder, several at a time, each stored
under its real name only when complete.

This package holds the window (zamuro), the command line (zamuro-cli) and
their desktop files. Reading pages after their scripts ran needs the
zamuro-render package.")

set(CPACK_DEBIAN_RENDER_PACKAGE_NAME zamuro-render)
set(CPACK_DEBIAN_RENDER_DESCRIPTION
    "page renderer for the ZAMURO media harvester
zamuro-render loads a web page with Qt WebEngine, runs its scripts, scrolls
it to the end and reports the files the page then shows. ZAMURO's window
and zamuro-cli start it for their rendered reading; it stores nothing.")

include(CPack)
