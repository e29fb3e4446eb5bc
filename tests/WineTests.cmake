# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build's tests run under Wine: wine-run.sh is the emulator CTest
# puts in front of every .exe, in a Wine prefix of the tests' own inside the
# build folder. Qt's DLLs and the MinGW runtime come from the cross-built Qt,
# libpq's and OpenSSL's from their cross builds.

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_SOURCE_DIR}/wine-run.sh)
set(KVIR_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(KVIR_WINE_DLL_DIRS "${KVIR_WINDOWS_QT}/bin:${PostgreSQL_ROOT}/bin:${KVIR_WINDOWS_OPENSSL}/bin")
set(KVIR_WINE_TEST_ENVIRONMENT
    "WINEPREFIX=${KVIR_WINE_PREFIX}"
    "KVIR_WINE_DLL_DIRS=${KVIR_WINE_DLL_DIRS}"
    "KVIR_WINE_FONTDIR=${CMAKE_CURRENT_BINARY_DIR}/wine-fonts")

# The offscreen platform takes its fonts from one folder; the faces the windows
# ask for by name (Arial, Courier New, Times New Roman) have their
# metric-compatible stand-ins there, as fontconfig gives them on Linux.
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/wine-fonts)
file(GLOB kvir_test_fonts
    /usr/share/fonts/truetype/dejavu/*.ttf /usr/share/fonts/truetype/liberation2/*.ttf)
foreach(font IN LISTS kvir_test_fonts)
    get_filename_component(name ${font} NAME)
    file(CREATE_LINK ${font} ${CMAKE_CURRENT_BINARY_DIR}/wine-fonts/${name} SYMBOLIC)
endforeach()

# The tests that exist only for Windows. The X11 ones (tst_keyboardlayout, the
# end-to-end run of e2e-assessment.sh) and the Debian package's do not apply.
function(kvir_add_wine_tests)
    # The window services on the windows platform, under an Xvfb of their own.
    qt_add_executable(tst_windowslayers tst_windowslayers.cpp)
    target_link_libraries(tst_windowslayers PRIVATE Qt6::Test ui kvir_artwork kvir_build_options)
    target_link_libraries(tst_windowslayers PRIVATE user32)
    add_test(NAME tst_windowslayers COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-in-xvfb.sh
        ${CMAKE_CURRENT_SOURCE_DIR}/wine-run.sh $<TARGET_FILE:tst_windowslayers>)
    set_tests_properties(tst_windowslayers PROPERTIES SKIP_RETURN_CODE 77
        ENVIRONMENT "${KVIR_WINE_TEST_ENVIRONMENT};KVIR_WINE_PLATFORM=windows")

    # The real program under Wine, driven with xdotool from the system menu's
    # About entry to the finish; its record is read back by the Linux
    # kvir-results of `make test` (skipped where there is none yet).
    set(KVIR_LINUX_RESULTS ${PROJECT_SOURCE_DIR}/build/debug/app/kvir-results CACHE FILEPATH
        "The Linux kvir-results that reads back the record the Windows program writes")
    # Beside a PulseAudio server with a null sink, to which the sounds play.
    add_test(NAME e2e_wine COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-in-xvfb.sh
        ${CMAKE_CURRENT_SOURCE_DIR}/with-pulseaudio.sh
        ${CMAKE_CURRENT_SOURCE_DIR}/e2e-wine.sh $<TARGET_FILE:kvirqel> $<TARGET_FILE:kvir-results>
        ${KVIR_WINE_DLL_DIRS} ${KVIR_LINUX_RESULTS} ${CMAKE_CURRENT_BINARY_DIR}/e2e-wine)
    set_tests_properties(e2e_wine PROPERTIES SKIP_RETURN_CODE 77)

    # The installer `make windows` built, installed and uninstalled silently.
    # With the .xlsx export the notices must name libxlsxwriter and zlib.
    if(TARGET XlsxWriter::XlsxWriter)
        set(kvir_installer_xlsx xlsx)
    else()
        set(kvir_installer_xlsx no-xlsx)
    endif()
    add_test(NAME windows_installer COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check-windows-installer.sh
        ${PROJECT_BINARY_DIR}/${KVIR_WINDOWS_PACKAGE_NAME}.exe ${kvir_installer_xlsx})
endfunction()
