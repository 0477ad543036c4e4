# The editor's logic: everything the window and the command line share, free of
# widgets, so that it links against the picture library only: the session (the
# document and its rules) and the jobs on pictures and files.
add_library(sorvane_editor_logic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/drawing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flashsave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bitmapfolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workbenchtools.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pictureimage.cpp
)
target_link_libraries(sorvane_editor_logic PUBLIC sorvane_imaging)
set_target_properties(sorvane_editor_logic PROPERTIES AUTOMOC OFF)

# The tests run the command line's batch jobs too (sorvane-cli's picture
# commands, cli/CMakeLists.txt).
sorvane_test(editor_logic_tests GTEST
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/editorlogic_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/session_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picture_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/workbenchtools_test.cpp
  LIBRARIES sorvane_editor_logic sorvane_cli_picture_jobs)
