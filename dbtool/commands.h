// The commands of glyvanta-db, one file each (list.cpp, show.cpp, …), and
// the table that the command line looks them up in.  A new command is a file
// that defines its Command and a row of the table in commands.cpp.
#pragma once

#include <span>

#include "dbtool/command.h"
#include "dbtool/db_tool.h"

namespace glyvanta::dbtool {

extern const Command list_command;
extern const Command show_command;
extern const Command stats_command;
extern const Command check_command;
extern const Command rank_command;
extern const Command eval_command;
extern const Command test_command;
extern const Command sheet_command;
extern const Command remove_command;
extern const Command restore_command;

// Every command, in the order the tool's help lists them.
std::span<const Command* const> commands();

}  // namespace glyvanta::dbtool
