# The main window (tesserine_ui) and the program itself. Included by src/ui/CMakeLists.txt.
set(tesserine_window_rc ${CMAKE_CURRENT_SOURCE_DIR}/res/Tesserine.rc)
# The manifest carries the project's version: made from its template at configure time.
set(tesserine_manifest_dir ${CMAKE_CURRENT_BINARY_DIR}/res)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/res/Tesserine.manifest.in
               ${tesserine_manifest_dir}/Tesserine.manifest @ONLY)
list(APPEND TESSERINE_RC_FILES ${tesserine_window_rc})
set_source_files_properties(${tesserine_window_rc} PROPERTIES
    COMPILE_DEFINITIONS
        "TESSERINE_VERSION_MAJOR=${PROJECT_VERSION_MAJOR};TESSERINE_VERSION_MINOR=${PROJECT_VERSION_MINOR};TESSERINE_VERSION_PATCH=${PROJECT_VERSION_PATCH}"
    INCLUDE_DIRECTORIES "${tesserine_manifest_dir};${CMAKE_CURRENT_SOURCE_DIR}/res"
    OBJECT_DEPENDS ${tesserine_manifest_dir}/Tesserine.manifest)

# Every frmMain*.cpp belongs to the window: lifecycle, layout, list, commands, menus...
file(GLOB tesserine_window_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/frmMain*.cpp)
add_library(tesserine_ui STATIC ${tesserine_window_sources} ${CMAKE_CURRENT_SOURCE_DIR}/frmVerify.cpp)
target_link_libraries(tesserine_ui PUBLIC tesserine_uibase tesserine_settings tesserine_archive
                                          tesserine_platform comctl32 shell32 ole32 user32
                                          gdi32 shlwapi)

add_executable(Tesserine WIN32 ${PROJECT_SOURCE_DIR}/src/modMain.cpp)
target_link_libraries(Tesserine PRIVATE tesserine_ui tesserine_resources)
target_link_options(Tesserine PRIVATE -municode)

if(TESSERINE_TESTS)
    add_subdirectory(${PROJECT_SOURCE_DIR}/bench/window ${PROJECT_BINARY_DIR}/bench/window)
endif()
