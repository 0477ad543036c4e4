# The Debian package: `cpack -G DEB` in the build folder writes
# sorvane_<version>_<arch>.deb with everything `cmake --install` installs
# below /usr. Its library dependencies are computed by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "The Sorvane developers <sorvane@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "edit and find the monochrome pictures in a phone's flash image")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Sorvane finds every picture that a detect file lists in a phone's raw flash
 image (the fullflash), shows it, exports it as a bitmap, replaces or inverts
 it and saves a patched copy. Quendal draws the fullflash as rows of bits to
 spot the pictures no detect file lists yet, searches text and edits detect
 files. sorvane-cli and quendal-cli do the same jobs from scripts.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Only what the installation writes; the build's own tests, benchmarks and the
# demo generator install nothing.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

find_program(SORVANE_DPKG dpkg)
if(SORVANE_DPKG)
  execute_process(COMMAND ${SORVANE_DPKG} --print-architecture
                  OUTPUT_VARIABLE SORVANE_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
else()
  set(SORVANE_DEB_ARCH amd64)
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${SORVANE_DEB_ARCH})
set(CPACK_DEBIAN_FILE_NAME "sorvane_${PROJECT_VERSION}_${SORVANE_DEB_ARCH}.deb")
include(CPack)
