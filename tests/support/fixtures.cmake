# The backend fixture: a PostgreSQL cluster per test program and the gateway in-process.
if(TARGET korvani_gateway_lib)
    add_library(korvani_test_backend STATIC backend_fixture.cpp backend_fixture.h
                gateway_client.cpp gateway_client.h stall_watch.cpp stall_watch.h)
    target_link_libraries(korvani_test_backend PUBLIC korvani_gateway_lib Qt6::Core Qt6::Network)
    target_include_directories(korvani_test_backend PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(korvani_test_backend PRIVATE KORVANI_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    korvani_warnings(korvani_test_backend)
endif()

# One PostgreSQL cluster for the whole ctest run, started before the first program that needs it
# and stopped after the last; korvani_add_test points every program linking the backend fixture
# at it. The socket folder lives under /tmp: a socket path must stay short.
string(MD5 korvani_cluster_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${korvani_cluster_hash}" 0 10 korvani_cluster_hash)
set(KORVANI_TEST_CLUSTER_DIR "/tmp/korvani-cluster-${korvani_cluster_hash}" CACHE INTERNAL "")
add_test(NAME backend_cluster_start
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/test_cluster start ${KORVANI_TEST_CLUSTER_DIR} ${PROJECT_SOURCE_DIR})
set_tests_properties(backend_cluster_start PROPERTIES FIXTURES_SETUP korvani_cluster TIMEOUT 300)
add_test(NAME backend_cluster_stop
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/test_cluster stop ${KORVANI_TEST_CLUSTER_DIR})
set_tests_properties(backend_cluster_stop PROPERTIES FIXTURES_CLEANUP korvani_cluster TIMEOUT 60)

# korvani_add_edge_variant(name): the backend test program `name` once more with the gateway in its
# edge-function mode (the server functions of deploy/functions run under Deno, as on a hosted
# project), as the ctest entry `<name>_edge`, labelled "edge". Call it where `name` was added.
function(korvani_add_edge_variant name)
    add_test(NAME ${name}_edge COMMAND ${name})
    foreach(property ENVIRONMENT TIMEOUT LABELS FIXTURES_REQUIRED)
        get_test_property(${name} ${property} value)
        if(value)
            set_property(TEST ${name}_edge PROPERTY ${property} "${value}")
        endif()
    endforeach()
    set_property(TEST ${name}_edge APPEND PROPERTY ENVIRONMENT "KORVANI_FUNCTIONS_RUNTIME=deno")
    set_property(TEST ${name}_edge APPEND PROPERTY LABELS edge)
endfunction()
