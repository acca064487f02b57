# Build-time settings of the application (core/config), compiled into the library. Only public
# values belong here: the publishable key travels with every request anyway. A secret key never
# does. At run time KORVANI_BACKEND_URL, KORVANI_PUBLISHABLE_KEY and KORVANI_WEB_URL in the
# environment override the first three (the run command and the tests point the app elsewhere).
set(KORVANI_BACKEND_URL "http://127.0.0.1:54321" CACHE STRING "Backend base address")
set(KORVANI_PUBLISHABLE_KEY "sb_publishable_korvani_local_0000000000000000"
    CACHE STRING "Backend publishable key (never the secret key)")
set(KORVANI_WEB_URL "https://korvani.app" CACHE STRING "The maker's web address")
set(KORVANI_CREDIT_TEXT "Korvani" CACHE STRING "Credit line naming the maker")
set(KORVANI_CREDIT_URL "https://korvani.app" CACHE STRING "Address the credit line opens")
set(KORVANI_SUPPORT_PHONE "+22220000000" CACHE STRING "Support telephone number")
set(KORVANI_SUPPORT_EMAIL "support@korvani.app" CACHE STRING "Support e-mail address")

if(KORVANI_PUBLISHABLE_KEY MATCHES "^sb_secret_")
    message(FATAL_ERROR "KORVANI_PUBLISHABLE_KEY holds a secret key; only the publishable key may be "
                        "compiled into the application")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.cpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/core/config/build_settings.cpp @ONLY)
target_sources(korvani_app_core PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/core/config/build_settings.cpp)
