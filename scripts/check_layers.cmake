# The layer order, kept by the build: every file of a folder may include
# headers of the folders listed for it and of no other folder of the project,
# and what those headers include in turn follows the same rule for it.  The
# platform's internal headers are for the platform alone.
# The build runs this before it compiles anything (a wrong include fails the
# build), and ctest runs it as the test layer_order.
#
#   cmake -DSOURCE_DIR=<checkout> [-DSTAMP=<file to touch when clean>] -P check_layers.cmake
#
# The order, bottom to top (docs/ARCHITECTURE.md draws it):
#   platform  the machine the program runs on; knows nothing of the program
#   common    the screen's extent, the mouse's state and access, the furniture
#   recog     the workbench, with its own state
#   welcome   the menu screens, which open the workbench
#   shell     the spine: start, opening screen, menu until Exit, closing screen
# Beside them: each host (every folder of hosts/) stands under the platform
# and starts the spine; glyvanta-db (dbtool) reads the database with the
# workbench's own code.  The web page (hosts/web) also uses glyvanta-db's
# library, through its headers listed in `library_hosts/web` alone.

cmake_minimum_required(VERSION 3.22)

set(layer_platform platform)
set(layer_common platform common)
set(layer_recog platform common recog)
set(layer_welcome platform common recog welcome)
set(layer_shell platform common recog welcome shell)
set(layer_dbtool platform common recog dbtool)
set(checked_folders platform common recog welcome shell dbtool)

# The headers of glyvanta-db's library that a host may include besides its
# order: for the web page, the check before a load and the Templates panel.
# What they bring with them follows dbtool's order.
set(library_hosts/web dbtool/load_check.h dbtool/templates_panel.h)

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

# Headers that only their own folder may include: the platform's internals.
set(inner_headers platform/surface.h platform/fonts.h platform/parts.h)

# The project's headers that `file` includes, named from the top of the
# checkout, into `out`; an include that climbs out of the checkout with ../
# is listed in `climbing`.
function(project_includes file out climbing)
  set(found "")
  set(climbs "")
  if(EXISTS ${SOURCE_DIR}/${file})
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" header "${line}")
      if(header MATCHES "\\.\\./")
        list(APPEND climbs ${header})
        continue()
      endif()
      string(REGEX MATCH "^[^/]+" top "${header}")
      if(header MATCHES "/" AND top IN_LIST project_folders)
        list(APPEND found ${header})
      endif()
    endforeach()
  endif()
  set(${out} "${found}" PARENT_SCOPE)
  set(${climbing} "${climbs}" PARENT_SCOPE)
endfunction()

# Whether `folder` may include `header`, into `out`.
function(may_include folder header out)
  set(allowed FALSE)
  foreach(below IN LISTS layer_${folder})
    string(LENGTH "${below}/" length)
    string(SUBSTRING "${header}" 0 ${length} start)
    if(start STREQUAL "${below}/")
      set(allowed TRUE)
    endif()
  endforeach()
  if(header IN_LIST inner_headers)
    string(REGEX MATCH "^[^/]+" top "${header}")
    if(NOT folder STREQUAL top)
      set(allowed FALSE)
    endif()
  endif()
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

set(faults "")
foreach(folder IN LISTS checked_folders)
  string(REPLACE ";" ", " may "${layer_${folder}}")
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file IN LISTS files)
    project_includes(${file} headers climbing)
    foreach(header IN LISTS climbing)
      list(APPEND faults "${file}: includes ${header}; name headers from the top of the checkout")
    endforeach()
    foreach(header IN LISTS headers)
      # A library header of dbtool: allowed, and what it brings is dbtool's.
      set(seeing ${folder})
      if(header IN_LIST library_${folder})
        set(seeing dbtool)
      endif()
      may_include(${seeing} ${header} allowed)
      if(NOT allowed)
        if(header IN_LIST inner_headers)
          list(APPEND faults "${file}: includes ${header}, which only its own folder may include")
        elseif(library_${folder})
          string(REPLACE ";" ", " library "${library_${folder}}")
          list(APPEND faults "${file}: includes ${header}, but ${folder}/ may include only ${may}, and ${library}")
        else()
          list(APPEND faults "${file}: includes ${header}, but ${folder}/ may include only ${may}")
        endif()
        continue()
      endif()
      # What an allowed header brings with it follows the same order: a
      # header of a lower layer that includes a header of a layer above this
      # one lets this file see past its order.
      set(seen ${header})
      set(pending ${header})
      while(pending)
        list(POP_FRONT pending through)
        project_includes(${through} deeper ignored)
        foreach(deep IN LISTS deeper)
          if(deep IN_LIST seen)
            continue()
          endif()
          list(APPEND seen ${deep})
          list(APPEND pending ${deep})
          may_include(${seeing} ${deep} allowed)
          if(NOT allowed)
            string(REPLACE ";" ", " may_see "${layer_${seeing}}")
            list(APPEND faults "${file}: sees ${deep} through ${header}, but ${seeing}/ may include only ${may_see}")
          endif()
        endforeach()
      endwhile()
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
