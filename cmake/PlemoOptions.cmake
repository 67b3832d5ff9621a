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
