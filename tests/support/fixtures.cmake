# The backend fixture: a PostgreSQL cluster per test program and the gateway in-process.
if(TARGET korvani_gateway_lib)
    add_library(korvani_test_backend STATIC backend_fixture.cpp backend_fixture.h
                gateway_client.cpp gateway_client.h)
    target_link_libraries(korvani_test_backend PUBLIC korvani_gateway_lib Qt6::Core Qt6::Network)
    target_include_directories(korvani_test_backend PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(korvani_test_backend PRIVATE KORVANI_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    korvani_warnings(korvani_test_backend)
endif()
