# Quendal's logic (no widgets), shared by the window and quendal-cli: one
# pair of files per page, and the number parsing they share.
include(GNUInstallDirs)

add_library(quendal_logic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/bitmaphex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detectedit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/finderlogic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/manualinput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/numberinput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stripmarks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texthits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textsearch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/visualsearch.cpp
)
target_include_directories(quendal_logic PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quendal_logic PUBLIC sorvane_core_qt)
set_target_properties(quendal_logic PROPERTIES AUTOMOC OFF)

add_executable(quendal-cli ${CMAKE_CURRENT_LIST_DIR}/quendal_cli.cpp)
target_link_libraries(quendal-cli PRIVATE quendal_logic)
set_target_properties(quendal-cli PROPERTIES AUTOMOC OFF)
target_compile_definitions(quendal-cli PRIVATE SORVANE_VERSION="${PROJECT_VERSION}")
install(TARGETS quendal-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# One test file per page, and the command line tested as a user runs it.
add_executable(quendal_logic_tests
  ${CMAKE_CURRENT_LIST_DIR}/bitmaphex_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detectedit_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/finderlogic_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/manualinput_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/numberinput_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quendal_cli_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texthits_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textsearch_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/visualsearch_test.cpp
)
target_link_libraries(quendal_logic_tests PRIVATE quendal_logic sorvane_demo GTest::gtest
                      GTest::gtest_main)
set_target_properties(quendal_logic_tests PROPERTIES AUTOMOC OFF)
add_dependencies(quendal_logic_tests quendal-cli)
target_compile_definitions(quendal_logic_tests PRIVATE
  QUENDAL_CLI_PATH="$<TARGET_FILE:quendal-cli>")
gtest_discover_tests(quendal_logic_tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
