# The Debian package: `cpack -G DEB` in the build folder writes
# sorvane_<version>_<arch>.deb with everything `cmake --install` installs
# below /usr. Its library dependencies are computed by dpkg-shlibdeps.
#
# The version names the commit it was built from and sorts higher for a later
# one: 1.0.22+git20270103.161230.72123a3 is the project version, the commit's
# date and time (UTC) and its short hash. Built outside a git checkout it is
# the project version alone. The commit's time is also the SOURCE_DATE_EPOCH
# of the package (packaging/reproducible.cmake), so that two builds of one
# commit give the same bytes.
set(SORVANE_PACKAGE_VERSION ${PROJECT_VERSION})
set(SORVANE_SOURCE_DATE_EPOCH "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(
    COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct.%h
    RESULT_VARIABLE git_result
    OUTPUT_VARIABLE git_commit
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
  if(git_result EQUAL 0 AND git_commit MATCHES "^([0-9]+)\\.([0-9a-f]+)$")
    set(SORVANE_SOURCE_DATE_EPOCH ${CMAKE_MATCH_1})
    set(git_hash ${CMAKE_MATCH_2})
    # string(TIMESTAMP) tells the time of SOURCE_DATE_EPOCH when that is set:
    # set to the commit's for the moment.
    set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} ${SORVANE_SOURCE_DATE_EPOCH})
    string(TIMESTAMP git_when "%Y%m%d.%H%M%S" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
    set(SORVANE_PACKAGE_VERSION "${PROJECT_VERSION}+git${git_when}.${git_hash}")
  endif()
  # A new commit makes a new version: configure again when HEAD moves.
  if(EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --absolute-git-dir
                    OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(git_dir AND EXISTS ${git_dir}/logs/HEAD)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
    endif()
  endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_VERSION ${SORVANE_PACKAGE_VERSION})
set(CPACK_DEBIAN_PACKAGE_VERSION ${SORVANE_PACKAGE_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "The Sorvane developers <sorvane@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "edit and find the monochrome pictures in a phone's flash image")
# CPack starts every line but the first with a blank of its own: the
# continuation lines here have none, so that the control file has one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Sorvane finds every picture that a detect file lists in a phone's raw flash
image (the fullflash), shows it, exports it as a bitmap, replaces or inverts
it and saves a patched copy. Quendal draws the fullflash as rows of bits to
spot the pictures no detect file lists yet, searches text and edits detect
files. sorvane-cli and quendal-cli do the same jobs from scripts.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts (message box buttons, the file dialog) in German.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Only what the installation writes; the build's own tests, benchmarks and the
# demo generator install nothing.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Read by cpack when it runs: sets SOURCE_DATE_EPOCH to the commit's time
# unless the caller has set it.
configure_file(${CMAKE_CURRENT_LIST_DIR}/reproducible.cmake.in
               ${CMAKE_BINARY_DIR}/CPackReproducible.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackReproducible.cmake)
# After the stripped install, before packing: the sections a Debian package
# leaves out as well (the compilers' .comment and .note).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip-sections.cmake)

find_program(SORVANE_DPKG dpkg)
if(SORVANE_DPKG)
  execute_process(COMMAND ${SORVANE_DPKG} --print-architecture
                  OUTPUT_VARIABLE SORVANE_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
else()
  set(SORVANE_DEB_ARCH amd64)
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${SORVANE_DEB_ARCH})
set(CPACK_DEBIAN_FILE_NAME "sorvane_${SORVANE_PACKAGE_VERSION}_${SORVANE_DEB_ARCH}.deb")
include(CPack)
