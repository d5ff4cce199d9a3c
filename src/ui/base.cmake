add_library(tesserine_uibase STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/Window.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/BackgroundRun.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/WindowHelpers.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/VersionInfo.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/modComDlg.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/SystemPrompts.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/frmAbout.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/frmAboutLinks.cpp
)
target_link_libraries(tesserine_uibase PUBLIC tesserine_platform tesserine_settings comctl32 comdlg32 ole32 shell32
                                              user32 gdi32 uuid version)
list(APPEND TESSERINE_RC_FILES ${CMAKE_CURRENT_SOURCE_DIR}/res/Images.rc)
