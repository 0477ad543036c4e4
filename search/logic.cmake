# Quendal's logic (no widgets), shared by the window and quendal-cli.
include(GNUInstallDirs)

add_library(quendal_logic STATIC ${CMAKE_CURRENT_LIST_DIR}/searchlogic.cpp)
target_include_directories(quendal_logic PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quendal_logic PUBLIC sorvane_core_qt)
set_target_properties(quendal_logic PROPERTIES AUTOMOC OFF)

add_executable(quendal-cli ${CMAKE_CURRENT_LIST_DIR}/quendal_cli.cpp)
target_link_libraries(quendal-cli PRIVATE quendal_logic)
set_target_properties(quendal-cli PROPERTIES AUTOMOC OFF)
install(TARGETS quendal-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

add_executable(quendal_logic_tests ${CMAKE_CURRENT_LIST_DIR}/searchlogic_test.cpp)
target_link_libraries(quendal_logic_tests PRIVATE quendal_logic GTest::gtest GTest::gtest_main)
set_target_properties(quendal_logic_tests PROPERTIES AUTOMOC OFF)
# The command line is tested as a user runs it.
add_dependencies(quendal_logic_tests quendal-cli)
target_compile_definitions(quendal_logic_tests PRIVATE
  QUENDAL_CLI_PATH="$<TARGET_FILE:quendal-cli>")
gtest_discover_tests(quendal_logic_tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
