// The workbench's state, statically allocated and zero at start.
#include "recog/state.h"

#include <cstring>

namespace glyvanta {

char arr[grid_size][grid_size];
char arr1[grid_size][grid_size];
std::int16_t minx;
std::int16_t maxx;
std::int16_t miny;
std::int16_t maxy;
float char_wt;
float char_ht;
float sx;
float sy;
char teached_char;
char recognized_char;
std::int16_t recognized_per;
std::FILE* fp;
std::FILE* fp1;

void reset_workbench_state() {
    // Both streams are tested first because fclose must not get a null pointer, and nulled after
    // closing so that a second call cannot close them twice.
    if (fp) std::fclose(fp);
    if (fp1) std::fclose(fp1);
    fp = nullptr;
    fp1 = nullptr;
    std::memset(arr, 0, sizeof arr);
    std::memset(arr1, 0, sizeof arr1);
    minx = maxx = miny = maxy = 0;
    char_wt = char_ht = sx = sy = 0.0f;
    teached_char = 0;
    // Zero stands for no character, which makes store_char refuse until recognition sets one.
    recognized_char = 0;
    recognized_per = 0;
}

}  // namespace glyvanta
