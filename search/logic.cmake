# Quendal's logic (no widgets), shared by the window and quendal-cli: one
# pair of files per page, and the number parsing they share.
include(GNUInstallDirs)

# The part free of Qt: the text searches on bytes, the numbers read from
# bytes, where a detect file's elements lie and the strip's row reads, for
# quendal-cli's findtext, guess-width and find-pictures (the window's QString
# forms are in quendal_logic), over the picture finder (finder/).
add_library(quendal_text STATIC
  ${CMAKE_CURRENT_LIST_DIR}/knownranges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/numbercodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rowreader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textsearch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textshifts.cpp
)
target_link_libraries(quendal_text PUBLIC sorvane_core sorvane_finder)
set_target_properties(quendal_text PROPERTIES AUTOMOC OFF POSITION_INDEPENDENT_CODE ON)

add_library(quendal_logic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/bitmaphex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detectedit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/finderlogic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/manualinput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/numberinput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stripmarks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texthits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/visualsearch.cpp
)
target_link_libraries(quendal_logic PUBLIC quendal_text sorvane_imaging)
set_target_properties(quendal_logic PROPERTIES AUTOMOC OFF)

# quendal-cli links the Qt-free part only; strip and bmp2hex need the image
# code and run from a library of their own, loaded when one of them is asked
# for, so that the other commands and --help load no Qt.
add_executable(quendal-cli ${CMAKE_CURRENT_LIST_DIR}/quendal_cli.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/quendal_cli_common.cpp)
target_link_libraries(quendal-cli PRIVATE quendal_text sorvane_cli_common)
# Its own C++ run time: the start-up skips loading and relocating the shared one.
target_link_options(quendal-cli PRIVATE -static-libstdc++ -static-libgcc)
set_target_properties(quendal-cli PROPERTIES AUTOMOC OFF)
# Where the installed library lies, seen from the installed program.
set(QUENDAL_PICTURE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/sorvane)
file(RELATIVE_PATH quendal_picture_libdir_from_bin ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${QUENDAL_PICTURE_LIBDIR})
target_compile_definitions(quendal-cli PRIVATE
  QUENDAL_PICTURE_LIBDIR="${quendal_picture_libdir_from_bin}")
install(TARGETS quendal-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The picture jobs with everything they link (static libraries, their
# symbols kept inside), beside the program in the build tree.
add_library(quendal_cli_pictures MODULE ${CMAKE_CURRENT_LIST_DIR}/quendal_cli_pictures.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/quendal_cli_common.cpp)
target_link_libraries(quendal_cli_pictures PRIVATE quendal_logic sorvane_cli_common)
target_link_options(quendal_cli_pictures PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
set_target_properties(quendal_cli_pictures PROPERTIES
  AUTOMOC OFF
  OUTPUT_NAME quendal-cli-pictures
  PREFIX lib
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
add_dependencies(quendal-cli quendal_cli_pictures)
install(TARGETS quendal_cli_pictures LIBRARY DESTINATION ${QUENDAL_PICTURE_LIBDIR})

# One test file per page, and the command line tested as a user runs it.
sorvane_test(quendal_logic_tests GTEST
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/bitmaphex_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/detectedit_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/finderlogic_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/knownranges_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/manualinput_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/numberinput_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/quendal_cli_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rowreader_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/texthits_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/textsearch_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/visualsearch_test.cpp
  LIBRARIES quendal_logic sorvane_demo)
set_target_properties(quendal_logic_tests PROPERTIES AUTOMOC OFF)
add_dependencies(quendal_logic_tests quendal-cli)
target_compile_definitions(quendal_logic_tests PRIVATE
  QUENDAL_CLI_PATH="$<TARGET_FILE:quendal-cli>")
