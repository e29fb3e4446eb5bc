# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, built by `make package` (CPack's DEB generator). Library
# dependencies come from dpkg-shlibdeps; the fonts are named by hand because
# the program asks for its faces by name and fontconfig maps them onto these,
# and libpq because it is loaded when needed.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvirqel)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${KVIR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "KVIR.QEL is a desktop questionnaire for the diagnosis of managerial\n"
    "skills. A participant chooses an assessment form, enters the names it\n"
    "asks for and rates 145 statements about a manager on a seven-point\n"
    "scale, by mouse or by the digit keys. The answers are summed into 23\n"
    "scale totals. The interface is Russian.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs' file dialogs and standard buttons speak Russian through Qt's
# own translations. libpq is loaded when a server is named, not linked, so
# dpkg-shlibdeps cannot find it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-dejavu-core, fonts-liberation2, qt6-translations-l10n, libpq5")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KVIR_HOMEPAGE_URL}")

include(CPack)
