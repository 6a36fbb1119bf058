# The web build's settings, read by the top CMakeLists.txt under emcmake.
#
# Exceptions unwind to each program's end as on the real machine; the unit
# suites run under node (Debian's emscripten fetches its .wasm with node's
# fetch unless told not to) and read their fixtures from the real disk.
add_compile_options(-fexceptions)
add_link_options(-fexceptions "SHELL:-s DISABLE_EXCEPTION_CATCHING=0" "SHELL:-s ALLOW_MEMORY_GROWTH=1")
set(CMAKE_CROSSCOMPILING_EMULATOR node --no-experimental-fetch)

# GoogleTest from Debian's sources, built with em++, before our warning flags
# apply to the folders added after them. It builds without threads.
if(EXISTS /usr/src/googletest/CMakeLists.txt)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(GTest_FOUND TRUE)
endif()

# A folder's test files that reach the real machine (POSIX files, the shell),
# directly or through a test header of their folder, stay in the native build.
function(machine_free_tests out dir)
  set(machine "console/(posix|test_support)/")
  file(GLOB headers ${dir}/*.h)
  foreach(header IN LISTS headers)
    file(READ ${header} text)
    if(text MATCHES "#include \"[^\"]*(${machine})")
      get_filename_component(header_name ${header} NAME)
      string(REPLACE "." "\\." header_name ${header_name})
      string(APPEND machine "|/${header_name}")
    endif()
  endforeach()
  set(kept)
  foreach(source IN LISTS ARGN)
    file(READ ${source} text)
    if(NOT text MATCHES "#include \"[^\"]*(${machine})")
      list(APPEND kept ${source})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# One test per suite, run by node from the build folder.
function(web_unit_suite name)
  target_link_options(${name} PRIVATE "SHELL:-s EXIT_RUNTIME=1" "SHELL:-s NODERAWFS=1")
  add_test(NAME ${name} COMMAND ${name})
endfunction()
