// The table of glyvanta-db's commands.
#include "dbtool/commands.h"

namespace glyvanta::dbtool {

std::span<const Command* const> commands() {
    static const Command* const table[] = {
        &list_command, &show_command, &stats_command, &check_command,  &rank_command,
        &eval_command, &test_command, &sheet_command, &remove_command, &restore_command,
    };
    return table;
}

}  // namespace glyvanta::dbtool
