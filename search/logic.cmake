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
  ${CMAKE_CURRENT_LIST_DIR}/detectdocument.cpp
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

# quendal-cli links the Qt-free part only. A command is a
# search/cli/cmd_<name>.cpp of its own; strip and bmp2hex need the image code
# and run from the picture module (cli/CMakeLists.txt), loaded when one of
# them is asked for, so that the other commands and --help load no Qt.
set(QUENDAL_CLI_DIR ${CMAKE_CURRENT_LIST_DIR}/cli)
set(QUENDAL_CLI_PICTURE_COMMANDS ${QUENDAL_CLI_DIR}/cmd_strip.cpp ${QUENDAL_CLI_DIR}/cmd_bmp2hex.cpp)
file(GLOB QUENDAL_CLI_COMMANDS CONFIGURE_DEPENDS ${QUENDAL_CLI_DIR}/cmd_*.cpp)
list(REMOVE_ITEM QUENDAL_CLI_COMMANDS ${QUENDAL_CLI_PICTURE_COMMANDS})
sorvane_cli_program(quendal-cli
  SOURCES ${QUENDAL_CLI_DIR}/main.cpp ${QUENDAL_CLI_DIR}/common.cpp ${QUENDAL_CLI_COMMANDS}
  LINK quendal_text
  PICTURE_SOURCES ${QUENDAL_CLI_PICTURE_COMMANDS} ${QUENDAL_CLI_DIR}/common.cpp
  PICTURE_LINK quendal_logic)

# One test file per page, and the command line tested as a user runs it.
sorvane_test(quendal_logic_tests GTEST
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/bitmaphex_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/detectdocument_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/detectedit_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/finderlogic_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/knownranges_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/manualinput_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/numberinput_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cli/quendal_cli_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rowreader_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/texthits_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/textsearch_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/visualsearch_test.cpp
  LIBRARIES quendal_logic sorvane_demo)
set_target_properties(quendal_logic_tests PROPERTIES AUTOMOC OFF)
add_dependencies(quendal_logic_tests quendal-cli)
target_compile_definitions(quendal_logic_tests PRIVATE
  QUENDAL_CLI_PATH="$<TARGET_FILE:quendal-cli>")
