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

# The main window, one file per room (frmMain.h names each file's part), and the verify
# report.
set(tesserine_window_sources
    frmMain.cpp
    frmMainCommands.cpp
    frmMainCompare.cpp
    frmMainEdit.cpp
    frmMainSave.cpp
    frmMainDrag.cpp
    frmMainExtract.cpp
    frmMainFilter.cpp
    frmMainFind.cpp
    frmMainLayout.cpp
    frmMainLifecycle.cpp
    frmMainList.cpp
    frmMainPreview.cpp
    frmMainMenus.cpp
    frmMainPack.cpp
    frmMainRecent.cpp
    frmMainSort.cpp
    frmMainStates.cpp
    frmMainTree.cpp
    frmMainVerify.cpp
    frmMainView.cpp
    frmFind.cpp
    frmVerify.cpp
    ComparisonPreview.cpp
    ComparisonView.cpp
    DragOut.cpp
    EntryDataObject.cpp
    EntryIStream.cpp
    FilterBar.cpp
    ListKeys.cpp
    PreviewClipboard.cpp
    FolderPane.cpp
    PreviewContent.cpp
    PreviewInput.cpp
    PreviewLines.cpp
    PreviewPaint.cpp
    PreviewPane.cpp)
list(TRANSFORM tesserine_window_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
add_library(tesserine_ui STATIC ${tesserine_window_sources})
target_link_libraries(tesserine_ui PUBLIC tesserine_uibase tesserine_settings tesserine_archive tesserine_formats
                                          tesserine_platform comctl32 shell32 ole32 user32
                                          gdi32 shlwapi)

add_executable(Tesserine WIN32 ${PROJECT_SOURCE_DIR}/src/modMain.cpp)
target_link_libraries(Tesserine PRIVATE tesserine_ui tesserine_resources)
target_link_options(Tesserine PRIVATE -municode)
