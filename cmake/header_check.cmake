# Every header compiles on its own: one source per header holding only its #include, compiled with
# the flags of the library the header belongs to and outside the unity batches. The only
# precompiled header is the common one of Qt and standard headers (KORVANI_PCH_HEADERS) that every
# target of every preset uses; the app's own, with app headers in it, would hide what a header
# forgot. A header that needs a project include it does not write breaks the build here instead of
# in a build without batches (dev, bench) or in a test that includes it first.
option(KORVANI_HEADER_CHECK "Compile every header of app/, kit/, supabase/ and backend/gateway alone" OFF)
if(NOT KORVANI_HEADER_CHECK)
    return()
endif()

# korvani_header_check(name HEADERS file... LIKE target): an object library `header_check_<name>`
# of one source per header, with the include folders and definitions `target` compiles with (its
# own and those it gets from what it links).
function(korvani_header_check name)
    cmake_parse_arguments(A "" "LIKE" "HEADERS" ${ARGN})
    if(NOT A_HEADERS)
        return()
    endif()
    set(sources)
    foreach(header ${A_HEADERS})
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${header})
        set(source ${CMAKE_BINARY_DIR}/header_check/${relative}.cpp)
        # Written only when it changes, so a new configure does not rebuild the check.
        file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n" @ONLY)
        list(APPEND sources ${source})
    endforeach()
    set(target header_check_${name})
    add_library(${target} OBJECT ${sources})
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${A_LIKE},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${A_LIKE},COMPILE_DEFINITIONS>)
    korvani_warnings(${target})
    korvani_pch(${target})
    add_dependencies(korvani_header_check ${target})
endfunction()

add_custom_target(korvani_header_check ALL)

set(korvani_source ${PROJECT_SOURCE_DIR})
if(TARGET korvani_kit)
    file(GLOB headers CONFIGURE_DEPENDS ${korvani_source}/kit/*.h)
    korvani_header_check(kit HEADERS ${headers} LIKE korvani_kit)
endif()
if(TARGET korvani_supabase)
    file(GLOB headers CONFIGURE_DEPENDS ${korvani_source}/supabase/*.h)
    korvani_header_check(supabase HEADERS ${headers} LIKE korvani_supabase)
endif()
if(TARGET korvani_gateway_lib)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${korvani_source}/backend/gateway/*.h)
    korvani_header_check(gateway HEADERS ${headers} LIKE korvani_gateway_lib)
endif()
if(TARGET korvani_app)
    file(GLOB_RECURSE core CONFIGURE_DEPENDS ${korvani_source}/app/core/*.h ${korvani_source}/app/l10n/*.h)
    korvani_header_check(app_core HEADERS ${core} LIKE korvani_app_core)
    file(GLOB_RECURSE data CONFIGURE_DEPENDS ${korvani_source}/app/data/*.h)
    korvani_header_check(app_data HEADERS ${data} LIKE korvani_app_data)
    file(GLOB_RECURSE charts CONFIGURE_DEPENDS ${korvani_source}/app/extensions/charts/*.h)
    korvani_header_check(app_charts HEADERS ${charts} LIKE korvani_charts)
    file(GLOB_RECURSE media CONFIGURE_DEPENDS ${korvani_source}/app/extensions/media/*.h)
    korvani_header_check(app_media HEADERS ${media} LIKE korvani_media)
    file(GLOB_RECURSE ui CONFIGURE_DEPENDS ${korvani_source}/app/*.h)
    list(REMOVE_ITEM ui ${core} ${data} ${charts} ${media})
    korvani_header_check(app HEADERS ${ui} LIKE korvani_app)
endif()
