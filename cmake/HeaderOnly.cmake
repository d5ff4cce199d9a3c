# Header-only Debian packages as imported targets, for the native and the MinGW build alike.
# The cross build must not search the host's /usr/include as a whole (glibc's headers would
# shadow MinGW's), so it gets a folder of its own holding a link to the package's headers.
#   tesserine_header_library(TARGET HEADER): HEADER is "folder/file.hpp" under /usr/include.
function(tesserine_header_library target header)
    string(MAKE_C_IDENTIFIER "${target}" var)
    find_path(${var}_INCLUDE_DIR ${header} PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    set(dir ${${var}_INCLUDE_DIR})
    if(CMAKE_CROSSCOMPILING)
        string(REGEX REPLACE "/.*" "" top "${header}")
        set(stage ${PROJECT_BINARY_DIR}/headers/${var})
        file(MAKE_DIRECTORY ${stage})
        file(CREATE_LINK ${dir}/${top} ${stage}/${top} SYMBOLIC)
        set(dir ${stage})
    endif()
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${dir})
endfunction()
