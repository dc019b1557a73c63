// Recognition: the drawing in the draw area against every template record
// of DataBase.dat; the first record with the highest score wins.
#include <cstdio>
#include <cstring>

#include "common/state.h"
#include "recog/core.h"
#include "recog/database.h"

namespace glyvanta {

std::int16_t match_percentage(int equal_cells) {
    // Every count up to cell_count (625) is exact in single precision.
    const float per_match = static_cast<float>(equal_cells);
    const float score = per_match * 100.0f / static_cast<float>(cell_count);
    return static_cast<std::int16_t>(score);
}

std::int16_t match_matrix() {
    int count = 0;
    for (int k = 0; k < grid_size; ++k)
        for (int l = 0; l < grid_size; ++l) count += arr[k][l] == arr1[k][l];
    return match_percentage(count);
}

std::int16_t recog_char() {
    std::int16_t flag = 0;
    if (!capture_area(draw_scan())) {
        notice(nothing_found_text, try_again_loudly_text);
        return 0;
    }

    // Counting opens for appending: a missing database is created, a
    // read-only one fails.  This opening's failure says "Try again", the
    // reading's below "Try again!!".
    fp = open_for_append(database_file);
    if (!fp) {
        notice(database_open_error_text, try_again_text);
        return 0;
    }
    const std::uint64_t char_count = count_records(fp);
    close_stream(fp);
    if (char_count == 0) {
        notice(database_empty_text, please_teach_text);
        return 0;
    }

    fp = open_for_reading(database_file);
    if (!fp) {
        notice(database_open_error_text, try_again_loudly_text);
        return 0;
    }
    std::int16_t temp_per = 0;
    char temp_char = 0;
    read_records(fp, char_count, [&](std::uint64_t, const TemplateRecord& record) {
        const char file_char = record.character();
        std::memcpy(arr1, record.cells(), cell_count);
        const std::int16_t per_match = match_matrix();
        if (flag == 0 || per_match > temp_per) {
            temp_per = per_match;
            temp_char = file_char;
            flag = 1;
        }
        return true;
    });
    // Held before the threshold: Store saves the best record's character
    // even when it was not recognised.
    recognized_per = temp_per;
    recognized_char = temp_char;

    char recog_message[10];
    if (recognized_per >= recognition_threshold) {
        std::snprintf(recog_message, sizeof recog_message, "%c", recognized_char);
        display_message(message_x, result_char_y, recognized_text, recog_message, msg_result_char);
        std::snprintf(recog_message, sizeof recog_message, "%d", recognized_per);
        display_message(message_x, result_percent_y, percentage_text, recog_message, msg_result_percent);
    } else {
        notice(unrecognised_text, please_teach_text);
    }
    close_stream(fp);
    return 0;
}

}  // namespace glyvanta
