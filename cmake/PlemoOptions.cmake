# Compile options every Plemo target shares.
add_library(plemo_options INTERFACE)
target_compile_options(plemo_options INTERFACE
    -Wall -Wextra -Wold-style-cast -Wnon-virtual-dtor -Wsuggest-override
    -Wno-missing-field-initializers
    $<$<BOOL:${PLEMO_WERROR}>:-Werror>)
# No text is ever decoded from a byte string by accident.
target_compile_definitions(plemo_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING
    QT_NO_CAST_FROM_BYTEARRAY QT_NO_KEYWORDS)
if(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(plemo_options INTERFACE -fstack-protector-strong -D_FORTIFY_SOURCE=2)
    target_link_options(plemo_options INTERFACE -Wl,-z,relro,-z,now)
endif()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Test builds link the two libraries as shared objects: about a hundred test executables then
# link in moments instead of each taking the whole core in. Release and fuzz builds stay static.
option(PLEMO_SHARED_LIBS "Build plemo_core and plemo_gui as shared libraries" ${PLEMO_TESTS})
if(PLEMO_SHARED_LIBS AND NOT PLEMO_FUZZ)
    set(PLEMO_LIBRARY_TYPE SHARED)
else()
    set(PLEMO_LIBRARY_TYPE STATIC)
endif()

# A compiler cache that a clean clone in another folder still hits (tools/ccache-compile).
option(PLEMO_CCACHE "Compile through ccache when it is installed" ON)
find_program(PLEMO_CCACHE_PROGRAM ccache)
if(PLEMO_CCACHE AND PLEMO_CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${PROJECT_SOURCE_DIR}/tools/ccache-compile ${PROJECT_SOURCE_DIR})
endif()

# mold links the same objects several times faster than the default linker.
option(PLEMO_MOLD "Link with mold when it is installed" ON)
find_program(PLEMO_MOLD_PROGRAM mold)
if(PLEMO_MOLD AND PLEMO_MOLD_PROGRAM)
    add_link_options(-fuse-ld=mold)
endif()

# clang stamps a precompiled header with its source's time, and one served from the
# compiler cache would then be refused.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    list(APPEND CMAKE_CXX_COMPILE_OPTIONS_CREATE_PCH -Xclang -fno-pch-timestamp)
endif()
