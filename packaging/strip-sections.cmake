# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the installed tree before it is
# packed: removes the .comment and .note sections from every program and
# library, as Debian's own packaging does.
find_program(SORVANE_OBJCOPY objcopy REQUIRED)
file(GLOB_RECURSE installed LIST_DIRECTORIES false ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
foreach(file ${installed})
  file(READ ${file} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND ${SORVANE_OBJCOPY} --remove-section=.comment --remove-section=.note
                            ${file}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "objcopy failed on ${file}")
    endif()
  endif()
endforeach()
