# Shows that the layer check fails on includes against the layer order: a
# small tree with a platform file that includes the spine's header, a
# workbench file that includes the menus' header, a host that sees the
# program's state through a header of the spine, a host that includes one
# of the platform's internal headers, the page including a header of
# glyvanta-db's library that is not its to use, and a header of the library
# that the page may use but that sees past dbtool's own order, checked by
# check_layers.cmake, must be refused with each of them named.
#
#   cmake -DWORK_DIR=<empty folder to use> -P check_layers_selftest.cmake
cmake_minimum_required(VERSION 3.22)

if(NOT WORK_DIR)
  message(FATAL_ERROR "check_layers_selftest: WORK_DIR is not set")
endif()
set(tree ${WORK_DIR}/planted)
file(REMOVE_RECURSE ${tree})
file(WRITE ${tree}/platform/graphics.cpp "#include \"platform/platform.h\"\n#include \"shell/shell.h\"\n")
file(WRITE ${tree}/recog/capture.cpp "#include \"common/state.h\"\n#include \"welcome/welcome.h\"\n")
file(WRITE ${tree}/welcome/menu.cpp "#include \"recog/recog.h\"\n")
file(WRITE ${tree}/hosts/web/main.cpp "#include <SDL.h>\n#include \"shell/shell.h\"\n")
file(WRITE ${tree}/shell/spine_state.h "#include \"common/state.h\"\n")
file(WRITE ${tree}/hosts/window/main.cpp "#include \"shell/spine_state.h\"\n")
file(WRITE ${tree}/hosts/window/window_host.cpp "#include \"platform/surface.h\"\n")
file(WRITE ${tree}/platform/text.cpp "#include \"platform/surface.h\"\n")
file(WRITE ${tree}/hosts/web/load_check_export.cpp "#include \"dbtool/load_check.h\"\n")
file(WRITE ${tree}/dbtool/load_check.h "#include \"recog/database.h\"\n")
file(WRITE ${tree}/hosts/web/templates_exports.cpp "#include \"dbtool/templates_panel.h\"\n#include \"dbtool/eval.h\"\n")
file(WRITE ${tree}/dbtool/templates_panel.h "#include \"welcome/welcome.h\"\n")

execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE_RECURSE ${tree})

if(result EQUAL 0)
  message(FATAL_ERROR "the layer check passed includes against the layer order:\n${output}")
endif()
foreach(expected "platform/graphics.cpp: includes shell/shell.h" "recog/capture.cpp: includes welcome/welcome.h"
                 "hosts/window/main.cpp: sees common/state.h through shell/spine_state.h"
                 "hosts/window/window_host.cpp: includes platform/surface.h, which only its own folder may include"
                 "hosts/web/templates_exports.cpp: includes dbtool/eval.h"
                 "hosts/web/templates_exports.cpp: sees welcome/welcome.h through dbtool/templates_panel.h")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the layer check did not name \"${expected}\":\n${output}")
  endif()
endforeach()
foreach(allowed "welcome/menu.cpp" "hosts/web/main.cpp" "platform/text.cpp" "shell/spine_state.h"
                "hosts/web/load_check_export.cpp" "dbtool/load_check.h")
  string(FIND "${output}" "${allowed}:" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the layer check refused an include the order allows (${allowed}):\n${output}")
  endif()
endforeach()
message(STATUS "check_layers_selftest: the planted includes are refused, the allowed ones pass")
