# Shared build helpers.

# zt_check_file_local_names(<program> <files...>)
# In a unity build a program's files are compiled in batches, a batch as one file: two files that
# define a file-scope function or constant of the same name meet there, and where the two differ in
# their parameters a call of one file reaches the other's without a word. So the build refuses a
# program two of whose files define one name at file scope (a line that starts with a type and
# names a function or constant followed by its parameters or value); a helper they share goes to
# a header of its own.
function(zt_check_file_local_names program)
  set(names "")
  foreach(source ${ARGN})
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(STRINGS "${path}" lines REGEX "^[A-Za-z_][^;]*[ *&][A-Za-z_][A-Za-z0-9_]*\\(.*[^;]$")
    foreach(line IN LISTS lines)
      if(line MATCHES "^(TEST|TYPED_TEST|INSTANTIATE|namespace|using|class|struct|enum|return|template|static_assert)")
        continue()
      endif()
      if(line MATCHES "[ *&]([A-Za-z_][A-Za-z0-9_]*)\\(")
        set(defined "${CMAKE_MATCH_1}")
        if(defined STREQUAL "main")
          continue()
        endif()
        if(DEFINED file_of_${defined} AND NOT file_of_${defined} STREQUAL source)
          message(FATAL_ERROR "${program}: ${source} and ${file_of_${defined}} both define '${defined}' at file scope; "
                              "in a unity batch one file's calls could reach the other's. Give one a name of its own "
                              "or share it through a header.")
        endif()
        set(file_of_${defined} "${source}")
      endif()
    endforeach()
  endforeach()
endfunction()

# zt_add_test(<name> [SHARDS <n>] SOURCES <files...> LIBS <targets...>)
# One GoogleTest program per module, registered with CTest as one test, or as <n> tests
# (<name>_1 to <name>_<n>) that each run a share of its cases, so that a long program runs on
# several cores and no share comes near the time-out.
# Tests run with ZT_TEST_TMPDIR pointing at a scratch folder under the build tree.
function(zt_add_test name)
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  zt_check_file_local_names(${name} ${ARG_SOURCES})
  # A batch includes the test files, and gcc takes a fixture in a file-local namespace that an
  # included file's tests derive from for a header's: the warning is meant for headers alone.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  if(NOT ARG_SHARDS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "ZT_TEST_TMPDIR=${CMAKE_BINARY_DIR}/test-tmp/${name};ZT_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
      TIMEOUT 600)
    return()
  endif()
  foreach(shard RANGE 1 ${ARG_SHARDS})
    math(EXPR index "${shard} - 1")
    add_test(NAME ${name}_${shard} COMMAND ${name})
    set_tests_properties(${name}_${shard} PROPERTIES
      ENVIRONMENT "ZT_TEST_TMPDIR=${CMAKE_BINARY_DIR}/test-tmp/${name}_${shard};ZT_SOURCE_DIR=${CMAKE_SOURCE_DIR};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}"
      TIMEOUT 600)
  endforeach()
endfunction()

# zt_add_bench(<name> SOURCES <files...> LIBS <targets...>)
function(zt_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
  # Shared bench helpers: #include "support/SameRunComparison.h".
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
endfunction()

# Subfolders of the current source folder that have a CMakeLists.txt, added in name order.
macro(zt_add_present_subdirectories)
  file(GLOB _zt_children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _zt_children)
  foreach(_zt_child IN LISTS _zt_children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_zt_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_zt_child}/CMakeLists.txt)
      add_subdirectory(${_zt_child})
    endif()
  endforeach()
endmacro()

# zt_quiet_string_restrict(<files...>): GCC 12 at -O2 reports -Wrestrict inside libstdc++'s own
# string concatenation (a literal put in front of a temporary string, GCC bug 105651), about
# memcpy sizes no call can have. Silenced for the files of the calling folder named here only.
function(zt_quiet_string_restrict)
  set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()
