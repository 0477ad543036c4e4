# sorvane_test(NAME
#              [SOURCES file...] [LIBRARIES target...]
#              [COMMAND program argument...]
#              [GTEST] [PREFIX text]
#              [TIMEOUT seconds] [ENVIRONMENT variable=value...]
#              [PROPERTIES property value...])
#
# The one way to register a test. With SOURCES it builds the executable NAME
# from them, linked to LIBRARIES, and runs it: a Qt Test program as one test,
# or with GTEST a GoogleTest program (linked to GoogleTest and its main) whose
# every case is a test of its own, named PREFIX followed by the case. With
# COMMAND the test runs that command instead (a script, a built program with
# arguments).
#
# Every test runs on Qt's offscreen platform unless ENVIRONMENT names another
# QT_QPA_PLATFORM; ENVIRONMENT adds variables (not with GTEST, whose
# discovered cases take one variable only), TIMEOUT and PROPERTIES set the
# test's properties.
function(sorvane_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "GTEST" "PREFIX;TIMEOUT"
                        "SOURCES;LIBRARIES;COMMAND;ENVIRONMENT;PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sorvane_test(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(arg_SOURCES)
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  endif()
  set(properties ${arg_PROPERTIES})
  if(arg_TIMEOUT)
    list(APPEND properties TIMEOUT ${arg_TIMEOUT})
  endif()
  if(arg_GTEST)
    if(NOT arg_SOURCES OR arg_ENVIRONMENT OR arg_COMMAND)
      message(FATAL_ERROR "sorvane_test(${name}): GTEST takes SOURCES, no ENVIRONMENT or COMMAND")
    endif()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${arg_PREFIX}"
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${properties})
    return()
  endif()
  if(NOT arg_COMMAND)
    set(arg_COMMAND ${name})
  endif()
  set(environment ${arg_ENVIRONMENT})
  if(NOT "${environment}" MATCHES "(^|;)QT_QPA_PLATFORM=")
    list(PREPEND environment QT_QPA_PLATFORM=offscreen)
  endif()
  add_test(NAME ${name} COMMAND ${arg_COMMAND})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" ${properties})
endfunction()
