// Store: the last recognised character goes to the end of UserData.dat,
// once per recognition.
#include "recog/core.h"
#include "recog/database.h"
#include "recog/state.h"

namespace glyvanta {

std::int16_t store_char() {
    fp1 = open_for_append(user_file);
    if (!fp1) {
        notice("Unable to create the output file", try_again_text);
        return 0;
    }
    if (recognized_char == 0) {
        close_stream(fp1);
        notice("Unable to store character", "No character was recognized");
        return 0;
    }
    // The character is on the disk, synced and closed, before the
    // confirmation; a failed write leaves the file as it was and the
    // character held for another try.
    if (!append_and_close(fp1, user_file, &recognized_char, 1, read_to_end)) {
        notice("Unable to store character", try_again_text);
        return 0;
    }
    // "the root directory" is the confirmation's own wording; the file is in
    // the current directory.
    display_message(message_x, notice_y, "Character saved in \"UserData.dat\"", "file at the root directory",
                    msg_store_done);
    recognized_char = 0;
    return 0;
}

}  // namespace glyvanta
