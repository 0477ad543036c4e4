# The windows' translations: translations/<program>_en.ts turns the German
# texts into English, <program>_de.ts the English ones into German (the
# texts in the code are their source). lrelease makes the .qm files, which
# are packed into the target as the resources :/i18n/<program>_<lang>.qm
# (ui/translation.h chooses one from the locale).
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)

function(sorvane_add_translations target program)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_i18n)
  set(qm_files)
  foreach(language en de)
    set(ts ${PROJECT_SOURCE_DIR}/packaging/translations/${program}_${language}.ts)
    set(qm ${folder}/${program}_${language}.qm)
    add_custom_command(
      OUTPUT ${qm}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND Qt6::lrelease -silent -nounfinished ${ts} -qm ${qm}
      DEPENDS ${ts}
      VERBATIM)
    list(APPEND qm_files ${qm})
  endforeach()
  qt_add_resources(${target} ${target}_translations PREFIX /i18n BASE ${folder} FILES ${qm_files})
endfunction()
