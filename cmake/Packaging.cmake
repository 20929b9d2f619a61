# A Debian package of the installed tree: dependencies from the real shared libraries,
# plus the fonts the window is designed with and Qt's translations for the teacher's windows.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME znanimetr)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multiple-choice tests with a grade on the five-point scale")
set(CPACK_PACKAGE_DESCRIPTION "Znanimetr asks the questions of a test file one at a time, with the four
answers shuffled, counts the right answers, gives a grade from 1 to 5 and
writes a results file named after the person. Test files are plain text in
Windows-1251.")
set(CPACK_PACKAGE_CONTACT "Znanimetr developers <dev@znanimetr.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# adduser: the maintainer scripts make the exam mode's group.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, fonts-liberation, fonts-urw-base35 | fonts-texgyre, qt6-translations-l10n")
# The exam mode's group, store and helper mode (data/debian/postinst), undone as far as the
# school's data allows (data/debian/postrm).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/data/debian/postinst;${PROJECT_SOURCE_DIR}/data/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Wayland desktops run the window natively with Qt's Wayland plugin; without it, through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)
