// Teaching: the drawing in the teach area becomes a new template record at
// the end of DataBase.dat.
#include "recog/core.h"
#include "recog/database.h"
#include "recog/state.h"

namespace glyvanta {

std::int16_t teach_char() {
    if (!capture_area(teach_scan())) {
        notice("Nothing drawn in Teach Area", "");
        return 0;
    }
    fp = open_for_append(database_file);
    if (!fp) {
        notice(database_open_error_text, try_again_text);
        return 0;
    }
    if (!append_record(fp, teached_char, &arr[0][0])) {
        notice("Error writing Database file", try_again_text);
        return 0;
    }
    return 1;
}

}  // namespace glyvanta
