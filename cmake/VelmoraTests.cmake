# Test conventions (see tests/README.md):
#   tests/<label>/*_test.cpp   one GoogleTest executable each, no Qt
#   tests/<label>/*_qtest.cpp  one QtTest executable each, offscreen platform
# <label> is the folder name and becomes the CTest label.
find_package(GTest REQUIRED)

set(VELMORA_SCREENSHOT_DIR ${CMAKE_BINARY_DIR}/screenshots)
file(MAKE_DIRECTORY ${VELMORA_SCREENSHOT_DIR})

function(_velmora_test_common target label)
  target_compile_definitions(${target} PRIVATE
    VELMORA_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VELMORA_SCREENSHOT_DIR="${VELMORA_SCREENSHOT_DIR}")
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES LABELS ${label} TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELMORA_SCREENSHOT_DIR=${VELMORA_SCREENSHOT_DIR};ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()

# Adds every test source found in tests/<label>/ with the given libraries.
function(velmora_add_test_folder label)
  cmake_parse_arguments(ARG "" "" "LIBS;QT_LIBS" ${ARGN})
  file(GLOB gtests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${label}/*_test.cpp)
  foreach(src IN LISTS gtests)
    get_filename_component(name ${src} NAME_WE)
    set(target ${label}_${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} velmora_test_support GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
    _velmora_test_common(${target} ${label})
  endforeach()
  if(VELMORA_BUILD_GUI)
    file(GLOB qtests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${label}/*_qtest.cpp)
    foreach(src IN LISTS qtests)
      get_filename_component(name ${src} NAME_WE)
      set(target ${label}_${name})
      add_executable(${target} ${src})
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
      target_link_libraries(${target} PRIVATE ${ARG_LIBS} ${ARG_QT_LIBS} velmora_test_support velmora_test_support_qt Qt6::Test Qt6::Widgets Threads::Threads)
      _velmora_test_common(${target} ${label})
    endforeach()
  endif()
endfunction()
