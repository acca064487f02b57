# The Windows host: cross-built with mingw-w64 as a project of its own (host/, with the probe
# engine, probe plug-ins and tests of tests/host/windows), then tested under Wine in a headless
# X server. The Wine prefix is booted once and kept under the build folder; a fixture starts the
# X server and a warm wineserver before the host tests and stops both after them.
include(ExternalProject)

# Built on Windows itself, the host is an ordinary part of the tree: it links the real engine,
# the eight plug-in libraries and the cloud core library.
if(WIN32)
    set(KORVANI_HOST_LIBRARIES korvani_engine korvani_app_link_plugin korvani_file_dialog_plugin
        korvani_cloud_core_plugin korvani_secure_storage_plugin korvani_user_verification_plugin
        korvani_print_dialog_plugin korvani_share_sheet_plugin korvani_sms_code_plugin
        korvani_browser_open_plugin)
    set(KORVANI_SOURCE_DIR ${PROJECT_SOURCE_DIR})
    add_subdirectory(${PROJECT_SOURCE_DIR}/host ${CMAKE_BINARY_DIR}/host)
    return()
endif()

find_program(KORVANI_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(KORVANI_WINE wine)
find_program(KORVANI_XVFB Xvfb)
if(NOT KORVANI_MINGW_CXX OR NOT KORVANI_WINE OR NOT KORVANI_XVFB)
    if(KORVANI_REQUIRE_TOOLS)
        message(FATAL_ERROR "The Windows host needs g++-mingw-w64-x86-64-posix, wine and xvfb "
                            "(scripts/deps installs them)")
    endif()
    message(WARNING "Windows host skipped: needs g++-mingw-w64-x86-64-posix, wine and xvfb "
                    "(scripts/deps installs them)")
    return()
endif()

set(KORVANI_HOST_JOBS 2 CACHE STRING "Parallel jobs for the Windows host build")
set(korvani_host_binary ${CMAKE_BINARY_DIR}/windows-host)
set(korvani_host_bin ${korvani_host_binary}/bin)
set(korvani_wine_state ${CMAKE_BINARY_DIR}/wine)

ExternalProject_Add(korvani_windows_host
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/host
    BINARY_DIR ${korvani_host_binary}
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
        -DCMAKE_BUILD_TYPE=Release
        -DKORVANI_SOURCE_DIR=${PROJECT_SOURCE_DIR}
        -DKORVANI_HOST_TESTS=ON
        -DKORVANI_WERROR=${KORVANI_WERROR}
        -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
        -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> -j ${KORVANI_HOST_JOBS}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)

set(korvani_wine_env ${PROJECT_SOURCE_DIR}/tests/host/wine_env.sh)

add_test(NAME host_wine_start COMMAND bash ${korvani_wine_env} start ${korvani_wine_state})
set_tests_properties(host_wine_start PROPERTIES FIXTURES_SETUP korvani_wine
    RESOURCE_LOCK korvani_wine TIMEOUT 240 LABELS host)
add_test(NAME host_wine_stop COMMAND bash ${korvani_wine_env} stop ${korvani_wine_state})
set_tests_properties(host_wine_stop PROPERTIES FIXTURES_CLEANUP korvani_wine
    RESOURCE_LOCK korvani_wine TIMEOUT 60 LABELS host)

# One ctest entry per group of host tests; they change the prefix's registry, so they take turns.
foreach(group HostStartup HostPlugins HostWindow HostWindowObject HostPlacement HostTheme HostText HostConsole)
    if(group STREQUAL "HostPlacement" OR group STREQUAL "HostTheme")
        set(filter "*/${group}.*")
    else()
        set(filter "${group}.*")
    endif()
    add_test(NAME host_${group}
        COMMAND bash ${korvani_wine_env} run ${korvani_wine_state}
                ${korvani_host_bin}/host_tests.exe --gtest_filter=${filter})
    set_tests_properties(host_${group} PROPERTIES FIXTURES_REQUIRED korvani_wine
        RESOURCE_LOCK korvani_wine TIMEOUT 180 LABELS host)
endforeach()

# The host program's folder, on its own: cmake --install <build> --component windows --prefix <folder>.
install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\" --install \"${korvani_host_binary}\"
                                      --prefix \"\${CMAKE_INSTALL_PREFIX}\" RESULT_VARIABLE status)
              if(status)
                  message(FATAL_ERROR \"installing the Windows host failed\")
              endif()"
        COMPONENT windows EXCLUDE_FROM_ALL)
