# Shared settings for every target of the project.
function(vorlix_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  # gcc 12 reports std::string concatenations as overlapping copies at -O3 (a known false
  # positive of its -Wrestrict); the warning stays on for every other compiler.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(VORLIX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# vorlix_library(NAME SOURCES ... DEPS ...): one library per source folder, built from that
# folder's files only (a folder of headers alone is an interface library). Every library is
# listed for the layering check (cmake/CheckLayering.cmake), which holds the folders to that.
function(vorlix_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    if(NOT EMSCRIPTEN)
      # Linkable into the game's library (app/), exporting nothing from it: its calls stay
      # direct and its start binds no name of ours.
      set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    vorlix_target_defaults(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY VORLIX_LIBRARIES ${name})
endfunction()

# vorlix_test(NAME SOURCES ... DEPS ... [LOCK RESOURCE] [SERIAL] [LONG]): one GoogleTest
# executable registered with CTest; tests that share a LOCK never run at the same time, SERIAL
# ones run with no other test beside them. LONG ones start first, so that a parallel run does
# not end waiting for one of them; a clean build has no timings of CTest's to order by.
function(vorlix_test name)
  cmake_parse_arguments(ARG "SERIAL;LONG" "LOCK" "SOURCES;DEPS" ${ARGN})
  set(properties)
  if(ARG_LOCK)
    set(properties RESOURCE_LOCK ${ARG_LOCK})
  endif()
  if(ARG_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  if(ARG_LONG)
    list(APPEND properties COST 100)
  endif()
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/LeakSuppressions.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  vorlix_target_defaults(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VORLIX_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${properties})
endfunction()
