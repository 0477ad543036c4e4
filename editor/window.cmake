# Sorvane's window: the `sorvane` executable and the window's Qt Test suites.
# The window's code is an object library so that the executable and the tests
# share one build of it, resources included.
add_library(sorvane_window OBJECT
  mainform.cpp
  mainform_desktop.cpp
  mainform_open.cpp
  mainform_near.cpp
  mainform_pages.cpp
  mainform_preview.cpp
  mainform_pictures.cpp
  mainform_save.cpp
  mainform_settings.cpp
  mainform_workbench.cpp
  workbench.cpp
  workbench_actions.cpp
  workbenchcanvas.cpp
  workbenchcanvas.h
  pictureedit.h
  workbench.h
  mainform.h
  mainform_common.h
  resources.qrc
)
target_link_libraries(sorvane_window PUBLIC sorvane_editor_logic sorvane_ui Qt6::Widgets)
target_compile_definitions(sorvane_window PRIVATE
  SORVANE_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  SORVANE_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  SORVANE_VERSION_PATCH=${PROJECT_VERSION_PATCH})

add_executable(sorvane main.cpp)
target_link_libraries(sorvane PRIVATE sorvane_window)
sorvane_add_translations(sorvane sorvane)

include(GNUInstallDirs)
install(TARGETS sorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Its desktop entry and icons: packaging/CMakeLists.txt.

# Window tests: each editor/mainform*_test.cpp is its own Qt Test executable.
file(GLOB SORVANE_WINDOW_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/mainform*_test.cpp)
foreach(src ${SORVANE_WINDOW_TESTS})
  get_filename_component(name ${src} NAME_WE)
  sorvane_test(${name} SOURCES ${src} LIBRARIES sorvane_window sorvane_ui_testing Qt6::Test
               TIMEOUT 300)
endforeach()
