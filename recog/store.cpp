// Store: the last recognised character goes to the end of UserData.dat,
// once per recognition.
#include <filesystem>
#include <system_error>

#include "recog/core.h"
#include "recog/database.h"
#include "recog/state.h"

namespace glyvanta {

namespace {

// Whether `name` is there; a name whose status cannot be told counts as there.
bool is_there(const char* name) {
    std::error_code error;
    const bool there = std::filesystem::exists(name, error);
    return there || error;
}

// Takes away the file this Store created, when it stayed empty.
void remove_if_still_empty(const char* name) {
    std::error_code error;
    if (std::filesystem::file_size(name, error) == 0 && !error) std::filesystem::remove(name, error);
}

}  // namespace

std::int16_t store_char() {
    const bool existed = is_there(user_file);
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
        if (!existed) remove_if_still_empty(user_file);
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
