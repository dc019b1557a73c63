# The layer order, kept by the build: every file of a folder may include
# headers of the folders listed for it and of no other folder of the project.
# The build runs this before it compiles anything (a wrong include fails the
# build), and ctest runs it as the test layer_order.
#
#   cmake -DSOURCE_DIR=<checkout> [-DSTAMP=<file to touch when clean>] -P check_layers.cmake
#
# The order, bottom to top (docs/ARCHITECTURE.md draws it):
#   platform  the machine the program runs on; knows nothing of the program
#   common    the program's state, its mouse access and the screen furniture
#   recog     the workbench
#   welcome   the menu screens, which open the workbench
#   shell     the spine: start, opening screen, menu until Exit, closing screen
# Beside them: each host (every folder of hosts/) stands under the platform
# and starts the spine; glyvanta-db (dbtool) reads the database with the
# workbench's own code.

cmake_minimum_required(VERSION 3.22)

set(layer_platform platform)
set(layer_common platform common)
set(layer_recog platform common recog)
set(layer_welcome platform common recog welcome)
set(layer_shell platform common recog welcome shell)
set(layer_dbtool platform common recog dbtool)
set(checked_folders platform common recog welcome shell dbtool)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: SOURCE_DIR is not set")
endif()

# A host knows the platform, its own folder, the pieces all hosts share
# (hosts/common, which knows only the platform) and the spine it starts; no
# host knows another.
file(GLOB hosts RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/hosts/*)
foreach(host IN LISTS hosts)
  if(IS_DIRECTORY ${SOURCE_DIR}/${host})
    if(host STREQUAL "hosts/common")
      set(layer_${host} platform hosts/common)
    else()
      set(layer_${host} platform ${host} hosts/common shell)
    endif()
    list(APPEND checked_folders ${host})
  endif()
endforeach()

# Every folder of the project whose headers an include can name.
set(project_folders platform common recog welcome shell hosts dbtool tests bench tools)

set(faults "")
foreach(folder IN LISTS checked_folders)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" header "${line}")
      if(header MATCHES "\\.\\./")
        list(APPEND faults "${file}: includes ${header}; name headers from the top of the checkout")
        continue()
      endif()
      string(REGEX MATCH "^[^/]+" top "${header}")
      if(NOT header MATCHES "/" OR NOT top IN_LIST project_folders)
        continue()  # the system's, a library's or the folder's own header
      endif()
      set(allowed FALSE)
      foreach(below IN LISTS layer_${folder})
        string(LENGTH "${below}/" length)
        string(SUBSTRING "${header}" 0 ${length} start)
        if(start STREQUAL "${below}/")
          set(allowed TRUE)
        endif()
      endforeach()
      if(NOT allowed)
        string(REPLACE ";" ", " may "${layer_${folder}}")
        list(APPEND faults "${file}: includes ${header}, but ${folder}/ may include only ${may}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  string(REPLACE ";" "\n  " listed "${faults}")
  message(FATAL_ERROR "An include goes against the layer order (docs/ARCHITECTURE.md):\n  ${listed}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
message(STATUS "check_layers: every include follows the layer order")
