# tunewell_library(NAME DEPS...): a library of every .cpp in the current folder.
function(tunewell_library name)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# tunewell_tests(DEPS...): one test executable per *Test.cpp file in the current folder.
# A file whose text holds the line "// test-label: concurrency" is also built and run under
# ThreadSanitizer by scripts/test.sh; "// test-label: input" under AddressSanitizer.
# "// test-lock: NAME": no two tests holding the same NAME run at once.
function(tunewell_tests)
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp")
  file(GLOB helpers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp")
  foreach(file ${tests})
    get_filename_component(name "${file}" NAME_WE)
    add_executable(${name} "${file}" ${helpers})
    target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main Threads::Threads)
    target_compile_definitions(${name} PRIVATE
      TUNEWELL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      TUNEWELL_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata")
    set(labels unit)
    file(STRINGS "${file}" marks REGEX "^// test-label: ")
    foreach(mark ${marks})
      string(REPLACE "// test-label: " "" label "${mark}")
      list(APPEND labels ${label})
      if(NOT TARGET tests_${label})
        add_custom_target(tests_${label})
      endif()
      add_dependencies(tests_${label} ${name})
    endforeach()
    # A list would be split apart on its way through gtest_discover_tests; one joined label
    # still matches `ctest -L input`, which takes a pattern.
    string(JOIN "," joined ${labels})
    # "// test-lock: display" marks tests that drive real windows through the X server's focus
    # and input: no two of them may run at once on the one display of a test run.
    set(lock "")
    file(STRINGS "${file}" locks REGEX "^// test-lock: ")
    if(locks)
      list(GET locks 0 lock)
      string(REPLACE "// test-lock: " "" lock "${lock}")
    endif()
    if(lock)
      gtest_discover_tests(${name} PROPERTIES LABELS "${joined}" RESOURCE_LOCK "${lock}"
        DISCOVERY_TIMEOUT 60)
    else()
      gtest_discover_tests(${name} PROPERTIES LABELS "${joined}" DISCOVERY_TIMEOUT 60)
    endif()
  endforeach()
endfunction()
