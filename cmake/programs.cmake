# programs/programs.txt, read the one way every part of the project reads it:
# a line that is a lower-case name (letters, digits, '_') names a program;
# any other line is a comment. The build includes this file; scripts run it
#   cmake -P cmake/programs.cmake
# which prints the names, one a line.
set(EPISODES_PROGRAM_LIST ${CMAKE_CURRENT_LIST_DIR}/../programs/programs.txt)

function(episode_programs out)
  file(STRINGS ${EPISODES_PROGRAM_LIST} names REGEX "^[a-z][a-z0-9_]*$")
  set(${out} ${names} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  episode_programs(names)
  foreach(name IN LISTS names)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${name})
  endforeach()
endif()
