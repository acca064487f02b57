# The folder a user receives (cmake --install <build> --prefix <folder>):
#
#   korvani                      the program (launcher)
#   libkorvani_engine.so ...     the engine, the platform services, the picture decoder and the
#                                eight plug-in libraries, with the PDF printer the print plug-in
#                                loads beside itself
#   translations/                Qt's own texts in Arabic and French, where the locale looks
#   data/app.so                  the application library, with the state kit beside it
#   data/korvani_charts.so       the libraries the application loads on first use
#   data/korvani_media.so
#   data/ui_assets/{fonts,images}
#
# Every library finds the next one through a run path relative to itself ($ORIGIN), so the folder
# runs wherever it is copied. The Windows cross-build installs its host program in the same layout
# with the component "windows" (cmake --install <build> --component windows --prefix <folder>).
if(NOT TARGET korvani_launcher OR WIN32)
    return()
endif()

set(KORVANI_BESIDE_PROGRAM korvani_engine korvani_platform korvani_picture korvani_app_link_plugin
    korvani_file_dialog_plugin korvani_secure_storage_plugin korvani_user_verification_plugin
    korvani_print_dialog_plugin korvani_pdf_printer korvani_share_sheet_plugin korvani_sms_code_plugin
    korvani_browser_open_plugin)
set_target_properties(korvani_launcher ${KORVANI_BESIDE_PROGRAM} PROPERTIES INSTALL_RPATH "$ORIGIN")
# The application under data/ reaches the platform library beside the program.
set_target_properties(korvani_app PROPERTIES INSTALL_RPATH "$ORIGIN:$ORIGIN/..")
set_target_properties(korvani_kit korvani_charts korvani_media PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS korvani_launcher RUNTIME DESTINATION . COMPONENT korvani)
install(TARGETS ${KORVANI_BESIDE_PROGRAM} LIBRARY DESTINATION . COMPONENT korvani)
install(TARGETS korvani_app korvani_kit korvani_charts korvani_media LIBRARY DESTINATION data
        COMPONENT korvani)
# The engine opens the application as data/app.so.
install(CODE "file(RENAME \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/data/$<TARGET_FILE_NAME:korvani_app>\"
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/data/app.so\")"
        COMPONENT korvani)
foreach(sub fonts images)
    if(EXISTS ${PROJECT_SOURCE_DIR}/assets/${sub})
        install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/${sub} DESTINATION data/ui_assets COMPONENT korvani)
    endif()
endforeach()
# Qt's translations of its own dialogs and buttons, for a machine whose Qt came without them.
set(korvani_qt_translations "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}")
foreach(language ar fr)
    if(EXISTS ${korvani_qt_translations}/qtbase_${language}.qm)
        install(FILES ${korvani_qt_translations}/qtbase_${language}.qm DESTINATION translations
                COMPONENT korvani)
    endif()
endforeach()
