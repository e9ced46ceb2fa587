# Shared settings for Corvex's own targets.

# corvex_warnings(target): strict warnings on our code only (never on
# third-party headers, which come in as system includes); errors with
# CORVEX_WERROR (developers and CI), plain warnings for users and packagers,
# whose compilers may warn where ours does not.
function(corvex_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(CORVEX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# corvex_subdirs(): adds every immediate subfolder that has a CMakeLists.txt.
# Used by tests/, bench/ and fuzz/, where each layer keeps its own folder.
function(corvex_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# corvex_test(name SOURCES... LIBS...): one GoogleTest executable registered with CTest.
function(corvex_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  corvex_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# corvex_layer(target): makes `target` the library of the layer folder it is
# declared in, so code includes its headers as "<layer>/name.h". Each layer
# gets an include root of its own that holds only that layer, and a target
# sees only the roots of the layers it links: an upward include does not build.
function(corvex_layer target)
  file(RELATIVE_PATH layer ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/layers/${layer})
  get_filename_component(parent ${root}/${layer} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${layer})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${layer} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
  corvex_warnings(${target})
endfunction()

# corvex_fuzz_target(name SOURCES … LIBS … CORPUS dir…): a libFuzzer target.
# In a fuzz build (-DCORVEX_FUZZ=ON, clang) it links libFuzzer; in the normal
# build it links a small driver and replays its seed corpus as a test, so the
# target keeps building and known inputs keep passing.
function(corvex_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;CORPUS" ${ARGN})
  if(CORVEX_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    set(dirs)
    foreach(dir ${F_CORPUS})
      list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    endforeach()
    add_test(NAME fuzz_replay.${name} COMMAND ${name} ${dirs})
  endif()
  corvex_warnings(${name})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()
