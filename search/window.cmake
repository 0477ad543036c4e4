# Quendal's window: the quendal executable, its window tests and its
# installation. The form's code is a library so that the tests link the same
# objects; the pictures are compiled into each executable.

add_library(quendal_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/finder_textpanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/finder_similarpanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/finderview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/finderwindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/finder_widthpanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/finder_picturespanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainform_bitmaphex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainform_desktop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainform_detectedit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainform_manualinput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainform_textsearch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainform_visualsearch.cpp
)
target_link_libraries(quendal_window PUBLIC quendal_logic sorvane_ui Qt6::Widgets)

add_executable(quendal
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources.qrc
)
target_link_libraries(quendal PRIVATE quendal_window)
sorvane_add_translations(quendal quendal)

# The window tests' screen: the 1600 x 1000 of the desktop they are checked
# on, where the design fits (the offscreen platform's own is 800 pixels wide).
set(QUENDAL_TEST_SCREEN ${CMAKE_CURRENT_BINARY_DIR}/quendal_test_screen.json)
file(WRITE ${QUENDAL_TEST_SCREEN}
     "{\"screens\":[{\"name\":\"test\",\"x\":0,\"y\":0,\"width\":1600,\"height\":1000,"
     "\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}\n")
set(QUENDAL_TEST_PLATFORM "QT_QPA_PLATFORM=offscreen:configfile=${QUENDAL_TEST_SCREEN}")

# One window test per page, besides the window's own and its safety test.
foreach(name mainform_test mainform_visualsearch_test mainform_textsearch_test
        mainform_bitmaphex_test mainform_manualinput_test mainform_detectedit_test
        mainform_treeedit_test mainform_desktop_test
        mainform_safety_test finder_textpanel_test finder_test finderwindow_test
        finder_widthpanel_test
        finder_similarpanel_test
        mainform_resize_test mainform_smallscreen_test)
  # The small screen test has the same screen at twice the scale: 800 x 500
  # of the window's pixels, smaller than the design.
  set(environment "${QUENDAL_TEST_PLATFORM}")
  if(name STREQUAL "mainform_smallscreen_test")
    list(APPEND environment QT_SCALE_FACTOR=2)
  endif()
  sorvane_test(quendal_${name}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp ${CMAKE_CURRENT_LIST_DIR}/resources.qrc
    LIBRARIES quendal_window sorvane_ui_testing Qt6::Test
    ENVIRONMENT ${environment})
endforeach()

# The finder's panels, each on its own over the demo fullflash.
foreach(name finder_picturespanel_test finder_demo_test)
  sorvane_test(quendal_${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp
               LIBRARIES quendal_window sorvane_demo sorvane_ui_testing Qt6::Test
               ENVIRONMENT "${QUENDAL_TEST_PLATFORM}")
endforeach()
# The way from the finder to an element that sorvane-cli scan finds.
target_compile_definitions(quendal_finder_demo_test PRIVATE
                           SORVANE_CLI="$<TARGET_FILE:sorvane-cli>")
add_dependencies(quendal_finder_demo_test sorvane-cli)

include(GNUInstallDirs)
install(TARGETS quendal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Its desktop entry and icons: packaging/CMakeLists.txt.
