# The program's sources, layer by layer (docs/ARCHITECTURE.md): the one list
# that the native build (the top CMakeLists.txt) and the web page
# (hosts/web) both compile.
get_filename_component(glyvanta_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# The compile options of GCC, Clang and emscripten for both builds: every
# warning on, and floating point exactly IEEE single precision as written (no
# fast-math, no fused multiply-add contraction), so that the native program
# and the web page compute identical results.
set(GLYVANTA_GCC_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wimplicit-fallthrough -ffp-contract=off -fno-fast-math)

set(GLYVANTA_PLATFORM_SOURCES
  ${glyvanta_root}/platform/console.cpp
  ${glyvanta_root}/platform/data_file.cpp
  ${glyvanta_root}/platform/graphics.cpp
  ${glyvanta_root}/platform/keyboard.cpp
  ${glyvanta_root}/platform/mouse_driver.cpp
  ${glyvanta_root}/platform/png.cpp
  ${glyvanta_root}/platform/reset.cpp
  ${glyvanta_root}/platform/rest_ladder.cpp
  ${glyvanta_root}/platform/screenshot_file.cpp
  ${glyvanta_root}/platform/text.cpp)
set(GLYVANTA_COMMON_SOURCES
  ${glyvanta_root}/common/frame.cpp
  ${glyvanta_root}/common/globals.cpp
  ${glyvanta_root}/common/mouse.cpp)
set(GLYVANTA_WORKBENCH_SOURCES
  ${glyvanta_root}/recog/capture.cpp
  ${glyvanta_root}/recog/database.cpp
  ${glyvanta_root}/recog/event_loop.cpp
  ${glyvanta_root}/recog/layout.cpp
  ${glyvanta_root}/recog/messages.cpp
  ${glyvanta_root}/recog/recognition.cpp
  ${glyvanta_root}/recog/state.cpp
  ${glyvanta_root}/recog/store.cpp
  ${glyvanta_root}/recog/teach.cpp
  ${glyvanta_root}/recog/teach_prompt.cpp
  ${glyvanta_root}/recog/workbench.cpp)
set(GLYVANTA_MENUS_SOURCES
  ${glyvanta_root}/welcome/info_screens.cpp
  ${glyvanta_root}/welcome/menu.cpp)
set(GLYVANTA_SPINE_SOURCES
  ${glyvanta_root}/shell/main.cpp
  ${glyvanta_root}/shell/screens.cpp)
# glyvanta-db's library: its commands and their command line (dbtool/main.cpp
# apart).
set(GLYVANTA_DBTOOL_SOURCES
  ${glyvanta_root}/dbtool/backups.cpp
  ${glyvanta_root}/dbtool/check.cpp
  ${glyvanta_root}/dbtool/command.cpp
  ${glyvanta_root}/dbtool/commands.cpp
  ${glyvanta_root}/dbtool/database_check.cpp
  ${glyvanta_root}/dbtool/database_reader.cpp
  ${glyvanta_root}/dbtool/db_tool.cpp
  ${glyvanta_root}/dbtool/eval.cpp
  ${glyvanta_root}/dbtool/eval_command.cpp
  ${glyvanta_root}/dbtool/eval_update.cpp
  ${glyvanta_root}/dbtool/planes_image.cpp
  ${glyvanta_root}/dbtool/list.cpp
  ${glyvanta_root}/dbtool/load_check.cpp
  ${glyvanta_root}/dbtool/rank.cpp
  ${glyvanta_root}/dbtool/rank_picture.cpp
  ${glyvanta_root}/dbtool/remove.cpp
  ${glyvanta_root}/dbtool/screenshot.cpp
  ${glyvanta_root}/dbtool/screenshot_pixels.cpp
  ${glyvanta_root}/dbtool/sheet.cpp
  ${glyvanta_root}/dbtool/sheet_command.cpp
  ${glyvanta_root}/dbtool/show.cpp
  ${glyvanta_root}/dbtool/stats.cpp
  ${glyvanta_root}/dbtool/mislabelled.cpp
  ${glyvanta_root}/dbtool/templates_panel.cpp
  ${glyvanta_root}/dbtool/test_command.cpp
  ${glyvanta_root}/dbtool/tile.cpp
  ${glyvanta_root}/dbtool/whole_file.cpp)
# The two parts of it that the web page compiles (hosts/web), both into the
# panel's module: the check before a load, which the page's check worker
# runs, and the Templates panel (eval, the sheet, remove's bytes, rank's
# picture).
set(GLYVANTA_DBTOOL_LOAD_CHECK_SOURCES
  ${glyvanta_root}/dbtool/command.cpp
  ${glyvanta_root}/dbtool/database_check.cpp
  ${glyvanta_root}/dbtool/load_check.cpp)
set(GLYVANTA_DBTOOL_PANEL_SOURCES
  ${glyvanta_root}/dbtool/backups.cpp
  ${glyvanta_root}/dbtool/command.cpp
  ${glyvanta_root}/dbtool/database_check.cpp
  ${glyvanta_root}/dbtool/database_reader.cpp
  ${glyvanta_root}/dbtool/eval.cpp
  ${glyvanta_root}/dbtool/eval_command.cpp
  ${glyvanta_root}/dbtool/eval_update.cpp
  ${glyvanta_root}/dbtool/planes_image.cpp
  ${glyvanta_root}/dbtool/rank_picture.cpp
  ${glyvanta_root}/dbtool/remove.cpp
  ${glyvanta_root}/dbtool/screenshot_pixels.cpp
  ${glyvanta_root}/dbtool/sheet.cpp
  ${glyvanta_root}/dbtool/mislabelled.cpp
  ${glyvanta_root}/dbtool/templates_panel.cpp
  ${glyvanta_root}/dbtool/tile.cpp
  ${glyvanta_root}/dbtool/whole_file.cpp)
set(GLYVANTA_PROGRAM_SOURCES ${GLYVANTA_PLATFORM_SOURCES} ${GLYVANTA_COMMON_SOURCES} ${GLYVANTA_WORKBENCH_SOURCES}
  ${GLYVANTA_MENUS_SOURCES} ${GLYVANTA_SPINE_SOURCES})
