# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer and the portable zip, built by `make windows` (CPack's
# NSIS and ZIP generators). Both hold one folder: the three programs (and
# kvir-results-pages, which kvir-results starts for its pages), the Qt
# DLLs and plugins they load, Qt's own Russian texts, the MinGW runtime DLLs,
# libpq's and OpenSSL's DLLs, the licence and the notices of the libraries.
# Windows looks for a program's DLLs beside it first, and Qt for its plugins
# in folders beside the program, so nothing else is set up.

set(kvir_qt_bin ${KVIR_WINDOWS_QT}/bin)
set(kvir_qt_plugins ${KVIR_WINDOWS_QT}/plugins)
install(FILES
    ${kvir_qt_bin}/Qt6Core.dll ${kvir_qt_bin}/Qt6Gui.dll ${kvir_qt_bin}/Qt6Widgets.dll
    ${kvir_qt_bin}/Qt6PrintSupport.dll
    ${kvir_qt_bin}/libgcc_s_seh-1.dll ${kvir_qt_bin}/libstdc++-6.dll
    ${kvir_qt_bin}/libwinpthread-1.dll
    DESTINATION .)
# libpq, which reaches the results store on a server, and the OpenSSL it
# speaks TLS through.
install(FILES ${PostgreSQL_ROOT}/bin/libpq.dll
    ${KVIR_WINDOWS_OPENSSL}/bin/libcrypto-3-x64.dll ${KVIR_WINDOWS_OPENSSL}/bin/libssl-3-x64.dll
    DESTINATION .)
# The window program on the desktop, and kvir-results drawing its report pages
# with no window at all.
install(FILES ${kvir_qt_plugins}/platforms/qwindows.dll ${kvir_qt_plugins}/platforms/qoffscreen.dll
    DESTINATION platforms)
install(FILES ${kvir_qt_plugins}/styles/qwindowsvistastyle.dll DESTINATION styles)
# The programs' file dialogs and standard buttons in Russian: Qt's own
# translation (KVIR_QTBASE_RU, found at the top), where each program looks.
install(FILES ${KVIR_QTBASE_RU} DESTINATION translations)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
set(kvir_notices ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
# libsodium is linked into the programs, libpq and OpenSSL ship as DLLs; the
# .xlsx export links libxlsxwriter and zlib into the programs.
set(kvir_notices_libraries --sodium ${SODIUM_ROOT} --libpq ${PostgreSQL_ROOT}
    --openssl ${KVIR_WINDOWS_OPENSSL})
if(TARGET XlsxWriter::XlsxWriter)
    list(APPEND kvir_notices_libraries --xlsxwriter ${XLSXWRITER_ROOT})
endif()
execute_process(
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-notices.sh ${kvir_notices} ${Qt6_VERSION}
        ${kvir_notices_libraries}
    RESULT_VARIABLE kvir_notices_result)
if(NOT kvir_notices_result EQUAL 0)
    message(FATAL_ERROR "Cannot write the licence notices of the Windows libraries")
endif()
install(FILES ${kvir_notices} DESTINATION .)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME kvirqel)
set(CPACK_PACKAGE_VENDOR "KVIR.QEL")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(KVIR_WINDOWS_PACKAGE_NAME "kvirqel-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_FILE_NAME "${KVIR_WINDOWS_PACKAGE_NAME}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "KVIR.QEL")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The Start-menu entries: "KVIR.QEL" for the questionnaire and "KVIR.QEL —
# Результаты" for the practitioner's results window; the programs lie at the
# top of the folder rather than in bin\.
set(CPACK_PACKAGE_EXECUTABLES "kvirqel;KVIR.QEL;kvir-results-gui;KVIR.QEL — Результаты")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")

# Debian's makensis writes a 32-bit installer unless told otherwise; it would
# install into the 32-bit Program Files and, under a 64-bit-only Wine, not
# run at all.
# The team folder's options (/RESULTS=, /PUBLICKEY=) come from a script of
# their own, called at the end of the install.
set(CPACK_NSIS_DEFINES "Target amd64-unicode
  !include '${CMAKE_CURRENT_LIST_DIR}/installer-results-folder.nsh'")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "Call KvirResultsFolderOptions")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME "KVIR.QEL")
set(CPACK_NSIS_DISPLAY_NAME "KVIR.QEL ${PROJECT_VERSION}")
set(CPACK_NSIS_MUI_ICON ${KVIR_ICON_FILE})
set(CPACK_NSIS_MUI_UNIICON ${KVIR_ICON_FILE})
set(CPACK_NSIS_INSTALLED_ICON_NAME "kvirqel.exe")
set(CPACK_NSIS_URL_INFO_ABOUT "${KVIR_HOMEPAGE_URL}")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)

include(CPack)
