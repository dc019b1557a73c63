# Holds every C++ source and header of the project to .clang-format:
#   cmake -DSOURCE_DIR=. -DMODE=check -P scripts/format.cmake   (fails on a file off the format)
#   cmake -DSOURCE_DIR=. -DMODE=apply -P scripts/format.cmake   (reformats them in place)
#   cmake -DSOURCE_DIR=. -DMODE=tell -P scripts/format.cmake    (says whether the check runs here)
# The files are those of the project's own folders; build folders and
# node_modules are never touched.  The format is clang-format 14's (Debian 12's
# clang-format-14, the test group's package list): other versions lay a few
# constructs out otherwise (a lambda amid the arguments, `struct stat s {}`),
# so with no clang-format 14 on the machine nothing is checked or changed.
if(NOT SOURCE_DIR OR NOT MODE MATCHES "^(check|apply|tell)$")
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=DIR -DMODE=check|apply|tell -P format.cmake")
endif()

set(format_version 14)
find_program(clang_format NAMES clang-format-${format_version} clang-format)
if(clang_format)
  execute_process(COMMAND ${clang_format} --version OUTPUT_VARIABLE found_version OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT found_version MATCHES "version ${format_version}\\.")
    set(other_version " (${clang_format} is ${found_version})")
    set(clang_format "")
  endif()
endif()
string(CONCAT missing "clang-format ${format_version} not found${other_version}: the format of .clang-format is "
              "clang-format ${format_version}'s, so it is neither checked nor applied here; Debian 12 has it "
              "(scripts/install-deps.sh test installs it where the release has it)")
if(MODE STREQUAL "tell")
  if(clang_format)
    message(STATUS "source_format checks with ${clang_format}")
  else()
    message(STATUS "source_format will be skipped: ${missing}")
  endif()
  return()
endif()
if(NOT clang_format)
  # ctest reports the check skipped on this line (SKIP_REGULAR_EXPRESSION).
  message(FATAL_ERROR "${missing}")
endif()

set(folders platform common recog welcome shell hosts dbtool tests bench tools)
set(patterns "")
foreach(folder IN LISTS folders)
  list(APPEND patterns ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
endforeach()
file(GLOB_RECURSE files ${patterns})
list(FILTER files EXCLUDE REGEX "/node_modules/")
list(SORT files)

# JavaScript in the web host's EM_JS, EM_ASYNC_JS and EM_ASM blocks is no C++:
# clang-format would break it (`() => {}` becomes `() = > {}`), so each such
# block must stand between `// clang-format off` and `// clang-format on`.
# Nothing is checked or changed while one does not.
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "EM_(ASYNC_)?JS\\(|EM_ASM|clang-format (off|on)")
  set(silenced FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "// clang-format off")
      set(silenced TRUE)
    elseif(line MATCHES "// clang-format on")
      set(silenced FALSE)
    elseif(NOT silenced AND line MATCHES "^[ \t]*(EM_(ASYNC_)?JS\\(|EM_ASM)")
      file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
      message(FATAL_ERROR "${name}: JavaScript outside `// clang-format off` ... `on`:\n  ${line}")
    endif()
  endforeach()
endforeach()

if(MODE STREQUAL "apply")
  execute_process(COMMAND ${clang_format} -i --style=file ${files} WORKING_DIRECTORY ${SOURCE_DIR}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${clang_format} failed (${status})")
  endif()
  return()
endif()

execute_process(COMMAND ${clang_format} --dry-run --Werror --style=file ${files} WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE status ERROR_VARIABLE findings)
if(NOT status EQUAL 0)
  # The first of each file's places off the format, and how many there are.
  string(REGEX MATCHALL "[^\n]*: error: code should be clang-formatted[^\n]*" places "${findings}")
  set(off_files "")
  foreach(place IN LISTS places)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error:.*" "" file "${place}")
    file(RELATIVE_PATH file ${SOURCE_DIR} ${file})
    list(APPEND off_files ${file})
  endforeach()
  list(REMOVE_DUPLICATES off_files)
  list(LENGTH off_files count)
  string(REPLACE ";" "\n  " listed "${off_files}")
  if(count EQUAL 1)
    set(count "1 file is")
  else()
    set(count "${count} files are")
  endif()
  message(FATAL_ERROR "${count} off the format of .clang-format (make format applies it):\n  ${listed}")
endif()
list(LENGTH files count)
message(STATUS "${count} files in the format of .clang-format")
