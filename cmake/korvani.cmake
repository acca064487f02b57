# Shared build helpers: warnings, the precompiled Qt headers and test registration.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# lld links the sanitized test programs several times faster than the default linker.
option(KORVANI_LLD "Link with lld" OFF)
if(KORVANI_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# Sanitizers: everything built for Linux, our libraries, tests and programs alike, so a use of a
# destroyed object inside a coroutine shows up as a finding instead of a rare crash.
if(KORVANI_SANITIZE)
    set(KORVANI_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    add_compile_options(${KORVANI_SANITIZER_FLAGS})
    add_link_options(${KORVANI_SANITIZER_FLAGS})
endif()
# What every test program runs with under the sanitizers; the suppressions name library reports.
# intercept_tls_get_addr=0: up to LLVM 16 the runtime's __tls_get_addr hook takes a thread-local
# block that happens to sit 16 bytes into a page for an old glibc header and reads the words before
# it as an address, so the leak check's tracer now and then crashes at exit ("Tracer caught signal
# 11") after every test passed.
set(KORVANI_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=0:abort_on_error=0:strict_init_order=1:intercept_tls_get_addr=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")

# Warnings for our own targets only (Qt's and QCoro's headers are system headers).
function(korvani_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(KORVANI_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# One curated precompiled header (specific Qt headers, never the umbrella ones), built once and
# reused by every target that asks for it.
set(KORVANI_PCH_HEADERS
    <QObject> <QString> <QList> <QHash> <QVariant> <QJsonObject> <QJsonArray> <QJsonDocument>
    <QJsonValue> <QDateTime> <QPointer> <QTimer> <QWidget> <QLabel> <QPushButton> <QLineEdit>
    <QVBoxLayout> <QHBoxLayout> <QCoroTask> <functional> <memory> <optional> <vector>
    <algorithm>)
# korvani_reuse_pch(target HOST host HEADERS ... LIBS ... [INCLUDES ...] [TARGET_LIBS ...]): the
# headers are precompiled once, in `host` (linking LIBS, with INCLUDES as system folders), and
# `target` reuses them; the target links LIBS and TARGET_LIBS for the headers' include paths.
function(korvani_reuse_pch target)
    cmake_parse_arguments(A "" "HOST" "HEADERS;LIBS;INCLUDES;TARGET_LIBS" ${ARGN})
    if(NOT KORVANI_PCH)
        return()
    endif()
    if(NOT TARGET ${A_HOST})
        add_library(${A_HOST} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_host.cpp)
        target_link_libraries(${A_HOST} PUBLIC ${A_LIBS})
        if(A_INCLUDES)
            target_include_directories(${A_HOST} SYSTEM PRIVATE ${A_INCLUDES})
        endif()
        target_precompile_headers(${A_HOST} PRIVATE ${A_HEADERS})
    endif()
    target_link_libraries(${target} PRIVATE ${A_LIBS} ${A_TARGET_LIBS})
    target_precompile_headers(${target} REUSE_FROM ${A_HOST})
endfunction()

function(korvani_pch target)
    korvani_reuse_pch(${target} HOST korvani_pch_host HEADERS ${KORVANI_PCH_HEADERS}
                      LIBS Qt6::Widgets QCoro6::Core)
endfunction()

# Test programs reuse a second header set: the one above plus QTest, GoogleTest and what the
# fixtures pull in, which was about half the compile time of a test file. The host takes Qt Test's
# include folders but not its per-folder definitions, which would differ from every user's.
set(KORVANI_TEST_PCH_HEADERS ${KORVANI_PCH_HEADERS}
    <QTest> <QSignalSpy> <QTemporaryDir> <QDir> <QFile> <QThread> <QEventLoop> <gtest/gtest.h>
    <gmock/gmock.h> <filesystem> <future>)
function(korvani_test_pch target)
    korvani_reuse_pch(${target} HOST korvani_test_pch_host HEADERS ${KORVANI_TEST_PCH_HEADERS}
                      LIBS Qt6::Widgets QCoro6::Core GTest::gtest
                      INCLUDES $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>
                               $<TARGET_PROPERTY:GTest::gmock,INTERFACE_INCLUDE_DIRECTORIES>
                      TARGET_LIBS Qt6::Test GTest::gmock)
endfunction()

# korvani_add_library(name [STATIC|SHARED] SOURCES ... LIBS ...)
function(korvani_add_library name)
    cmake_parse_arguments(A "STATIC;SHARED" "" "SOURCES;LIBS" ${ARGN})
    set(kind STATIC)
    if(A_SHARED)
        set(kind SHARED)
    endif()
    add_library(${name} ${kind} ${A_SOURCES})
    target_link_libraries(${name} PUBLIC ${A_LIBS})
    korvani_warnings(${name})
    korvani_pch(${name})
endfunction()

# korvani_add_test(name SOURCES ... LIBS ... [GUI] [ENV k=v ...] [TIMEOUT s] [LABELS ...])
# One ctest entry per test program: fixtures that are costly to start (a database cluster, a
# gateway) start once per program. GUI programs get a QApplication on the offscreen platform.
function(korvani_add_test name)
    cmake_parse_arguments(A "GUI" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
    # Shared fixture sources come from their library (tests/CMakeLists.txt), not compiled again.
    set(sources)
    set(shared_fixtures OFF)
    foreach(source ${A_SOURCES})
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        if(path IN_LIST KORVANI_SHARED_FIXTURE_SOURCES)
            set(shared_fixtures ON)
        else()
            list(APPEND sources ${source})
        endif()
    endforeach()
    add_executable(${name} ${sources})
    if(shared_fixtures)
        target_link_libraries(${name} PRIVATE korvani_test_fixtures)
    endif()
    if(A_GUI)
        target_link_libraries(${name} PRIVATE korvani_test_main_gui)
    else()
        target_link_libraries(${name} PRIVATE korvani_test_main_core)
    endif()
    target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock)
    korvani_warnings(${name})
    korvani_test_pch(${name})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false;${KORVANI_SANITIZER_ENV};${A_ENV}")
    if(A_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
    endif()
    # Programs on the backend fixture share the run's cluster unless they ask for their own.
    if(KORVANI_TEST_CLUSTER_DIR AND "korvani_test_backend" IN_LIST A_LIBS
       AND NOT "KORVANI_FIXTURE_OWN_CLUSTER=1" IN_LIST A_ENV)
        set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "KORVANI_TEST_CLUSTER=${KORVANI_TEST_CLUSTER_DIR}")
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED korvani_cluster)
    endif()
endfunction()

# Adds every child folder that has a CMakeLists.txt, in name order, except those named in EXCEPT:
# areas join the build when their first file lands.
function(korvani_add_child_folders)
    cmake_parse_arguments(A "" "" "EXCEPT" ${ARGN})
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(NOT child IN_LIST A_EXCEPT AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# AUTOMOC runs moc through cmake/moc_own_headers.sh, which keeps moc out of the system headers.
macro(korvani_fast_moc)
    get_target_property(korvani_real_moc Qt6::moc IMPORTED_LOCATION_NONE)
    if(NOT korvani_real_moc)
        get_target_property(korvani_real_moc Qt6::moc IMPORTED_LOCATION_RELEASE)
    endif()
    if(korvani_real_moc)
        set(korvani_moc_wrapper ${CMAKE_BINARY_DIR}/korvani_moc)
        file(WRITE ${korvani_moc_wrapper}
             "#!/bin/sh\nexec sh '${PROJECT_SOURCE_DIR}/cmake/moc_own_headers.sh' '${korvani_real_moc}' \"$@\"\n")
        file(CHMOD ${korvani_moc_wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
             GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        foreach(config "" _NONE _RELEASE _RELWITHDEBINFO _MINSIZEREL _DEBUG)
            set_target_properties(Qt6::moc PROPERTIES IMPORTED_LOCATION${config} ${korvani_moc_wrapper})
        endforeach()
    endif()
endmacro()
