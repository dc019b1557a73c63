/*
 * Builds what the benchmarks share: a drawn workbench on a headless host, databases captured from
 * it, and helpers for reading files and process memory. The scene lives in the program's global
 * variables, so open_workbench_with_drawing has to run before stamp_at or write_database. A
 * database written later takes its last record from whatever the draw area shows at that moment.
 */
#include "bench/scene.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "common/state.h"
#include "hosts/headless/headless_host.h"
#include "platform/platform.h"
#include "recog/recog.h"
#include "recog/state.h"
#include "shell/shell.h"
#include "welcome/welcome.h"

namespace glyvanta::bench {

namespace {

headless::Options endless_clock() {
    headless::Options options;
    options.time_limit_ms = std::numeric_limits<std::uint64_t>::max();
    return options;
}

// One straight stroke of stamps, two pixels apart, as a quick hand leaves it.
void stroke(int x0, int y0, int x1, int y1) {
    // The longer axis sets the number of steps: from (10, 20) to (10, 120) there are 50, and step
    // 1 lands on y = 22. A stroke shorter than two pixels has 0 steps and still gets one stamp,
    // with max() keeping the divisor from being 0.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / 2;
    for (int k = 0; k <= steps; ++k)
        stamp_at(static_cast<std::int16_t>(x0 + (x1 - x0) * k / std::max(steps, 1)),
                 static_cast<std::int16_t>(y0 + (y1 - y0) * k / std::max(steps, 1)));
}

}  // namespace

void open_workbench_with_drawing() {
    // Static, because the platform keeps using the installed pointer after this function returns.
    static headless::HeadlessHost host(endless_clock());
    platform::install_host(&host);
    reset_globals();
    platform::reset();
    init_graph();
    cleardevice();
    draw_border();
    display_name();
    interface();
    // An L from the brush rectangle's top left corner down to its bottom
    // edge and along it to the right: ink reaches all four sides of the area.
    const Rect brush = draw_brush();
    const int left = brush.left + 1, top = brush.top + 1;
    const int right = brush.right - 1, bottom = brush.bottom - 1;
    setcolor(8);
    stroke(left, top, left, bottom);
    stroke(left, bottom, right, bottom);
}

void stamp_at(std::int16_t px, std::int16_t py) {
    // brush_stamp takes no arguments; the pointer position reaches it through these globals.
    x = px;
    y = py;
    brush_stamp();
}

void write_database(const std::filesystem::path& dir, int records) {
    const Rect scan = draw_scan();
    find_boundary(scan.left, scan.right, scan.top, scan.bottom);
    scale_char();
    std::FILE* file = std::fopen((dir / "DataBase.dat").c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + (dir / "DataBase.dat").string());
    // Neither L nor l is in the list, so the last record alone carries the label 'L'. The list has
    // 60 characters, and record 60 starts again at 'A'.
    static const char letters[] = "ABCDEFGHIJKMNOPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz0123456789";
    // A fixed seed gives the same noise in each run, so figures from different runs compare.
    std::mt19937 noise(6);
    char record[629];
    for (int n = 0; n < records; ++n) {
        const bool last = n == records - 1;
        record[0] = last ? 'L' : letters[n % (sizeof letters - 1)];
        record[1] = '=';
        // The cells fill bytes 2 to 626, row by row: random '0' and '1' in the noise, the captured
        // grid in the last record.
        for (int cell = 0; cell < grid_size * grid_size; ++cell)
            record[2 + cell] = last ? arr[cell / grid_size][cell % grid_size] : static_cast<char>('0' + (noise() & 1));
        record[627] = '\r';
        record[628] = '\n';
        std::fwrite(record, 1, sizeof record, file);
    }
    if (std::fclose(file) != 0) throw std::runtime_error("cannot write the database");
}

std::size_t read_twice_counting(const std::filesystem::path& file) {
    static std::vector<char> buffer(1 << 16);
    std::size_t count = 0;
    for (int pass = 0; pass < 2; ++pass) {
        // Opening the file anew puts the second pass back at its start.
        const int fd = ::open(file.c_str(), O_RDONLY);
        if (fd < 0) throw std::runtime_error("cannot read " + file.string());
        for (;;) {
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got <= 0) break;
            count += static_cast<std::size_t>(std::count(buffer.data(), buffer.data() + got, '='));
        }
        ::close(fd);
    }
    return count;
}

long peak_resident_kib(const std::string& pid) {
    std::ifstream status("/proc/" + pid + "/status");
    // The six characters of "VmHWM:" are cut off, and stol skips the blanks and stops at the unit:
    // "VmHWM:   5120 kB" gives 5120.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

std::filesystem::path make_temp_dir(const std::string& stem) {
    // mkdtemp overwrites the six X in place, so this same string then names the new directory.
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    return pattern;
}

}  // namespace glyvanta::bench
