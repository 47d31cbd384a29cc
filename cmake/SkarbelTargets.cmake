# One static library per subsystem folder, its tests beside it in <folder>/tests.
#
#   skarbel_library(NAME DEPENDS dep...)  every *.cpp directly in the folder
#   skarbel_tests(NAME [COST seconds] DEPENDS dep...)
#                                         every *.cpp in <folder>/tests, one test program
#   skarbel_add_gtest(TARGET LABEL [COST seconds])
#                                         registers a GoogleTest program with CTest
#
# Sources are globbed so that adding a file never needs an edit here.

function(skarbel_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SYSTEM_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} ${ARG_SYSTEM_LIBS})
endfunction()

function(skarbel_tests name)
  if(NOT SKARBEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "COST" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_DEPENDS} skarbel_test GTest::gtest GTest::gmock)
  skarbel_add_gtest(${name}_tests ${name} COST "${ARG_COST}")
endfunction()

# Every test case is a CTest test of its own, except in a sanitizer tree: there a
# program runs as one process (starting a sanitized process per case costs more
# than most cases), and COST, the program's rough run time there, lets CTest start
# the long programs first.
function(skarbel_add_gtest target label)
  cmake_parse_arguments(ARG "" "COST" "" ${ARGN})
  if(SKARBEL_SANITIZE)
    add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${target} PROPERTIES LABELS ${label} TIMEOUT 2400)
    if(ARG_COST)
      set_tests_properties(${target} PROPERTIES COST ${ARG_COST})
    endif()
  else()
    gtest_discover_tests(${target}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${label})
  endif()
endfunction()
