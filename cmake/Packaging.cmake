# What the packages hold and how CPack makes them; scripts/package runs it.
#   Windows (MinGW build): Tesserine-VERSION-win64.zip, both programs stripped, README.txt.
#   Linux (native build):  the tesserine-cli .deb (/usr/bin, the manual page, dependencies
#                          from dpkg-shlibdeps) and a .tar.gz of the same files.

# The web site and the support address live once, in the program's sources.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/settings/Endpoints.h tesserine_endpoints REGEX "L\"")
string(REGEX MATCH "kWebSiteAddress[^\"]*\"([^\"]*)\"" _ "${tesserine_endpoints}")
set(tesserine_web_site ${CMAKE_MATCH_1})
string(REGEX MATCH "kSupportMailAddress[^\"]*\"([^\"]*)\"" _ "${tesserine_endpoints}")
set(tesserine_support_mail ${CMAKE_MATCH_1})
if(NOT tesserine_web_site OR NOT tesserine_support_mail)
    message(FATAL_ERROR "no web site or support address in src/settings/Endpoints.h")
endif()

set(CPACK_PACKAGE_VENDOR "Quillsmith")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL ${tesserine_web_site})
set(CPACK_STRIP_FILES ON)
# The scripts build what the packages hold; installing must not build every test first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

if(WIN32)
    install(TARGETS Tesserine tesserine-cli RUNTIME DESTINATION .)
    # Windows users read it in Notepad: CRLF.
    configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt.in
                   ${PROJECT_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/README.txt DESTINATION .)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_NAME Tesserine)
    set(CPACK_PACKAGE_FILE_NAME "Tesserine-${PROJECT_VERSION}-win64")
else()
    install(TARGETS tesserine-cli RUNTIME DESTINATION bin)
    install(FILES ${TESSERINE_MAN_PAGE}.gz DESTINATION share/man/man1)
    set(CPACK_GENERATOR "DEB;TGZ")
    set(CPACK_PACKAGE_NAME tesserine-cli)
    set(CPACK_PACKAGE_FILE_NAME "tesserine-cli-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tools for the .lgp archives of Final Fantasy VII PC")
    # Debian's long description: lines under 80 columns.
    string(CONCAT CPACK_PACKAGE_DESCRIPTION
        "tesserine-cli lists, extracts, checks, compares and packs the .lgp archives of\n"
        "the PC edition of Final Fantasy VII, natively and quickly. It is the command-line\n"
        "tool of Tesserine, a Windows program for the same archives.")
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillsmith <${tesserine_support_mail}>")
    set(CPACK_DEBIAN_PACKAGE_SECTION games)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
