#include "bench/append_figures.h"

#include <benchmark/benchmark.h>
#include <sys/mount.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "bench/scene.h"
#include "platform/platform.h"
#include "recog/state.h"
#include "recog/core.h"
#include "recog/database.h"
#include "recog/recog.h"

namespace glyvanta::bench {

namespace {

namespace fs = std::filesystem;

constexpr int records_before = 1000;

// An L painted into the teach area, as the user draws it before the second
// press of Teach.
void draw_in_teach_area() {
    const Rect scan = teach_scan();
    for (std::int16_t py = scan.top; py <= scan.bottom; ++py)
        for (std::int16_t px = scan.left; px <= scan.right; ++px) {
            const bool ink = (px - scan.left < 12 && py - scan.top > 10) ||
                             (scan.bottom - py < 12 && px - scan.left > 10);
            putpixel(px, py, ink ? ink_colour : area_colour);
        }
    teached_char = 'L';
}

// Each iteration teaches once, and the file is cut back to its thousand
// records outside the timing, so that every append counts the same file.
template <typename Append>
void appends(benchmark::State& state, const fs::path& dir, Append append) {
    fs::current_path(dir);
    const std::uintmax_t size = fs::file_size(database_file);
    draw_in_teach_area();
    bool all = true;
    for (auto _ : state) {
        all = append() && all;
        state.PauseTiming();
        fs::resize_file(database_file, size);
        state.ResumeTiming();
    }
    state.counters["taught"] = all ? 1 : 0;
}

// The program's own Teach: capture, the lock, the count, the reserved room,
// the write, the sync.
void teach(benchmark::State& state, fs::path dir) {
    appends(state, dir, [] { return teach_char() == 1; });
}

// The same capture, count and write, without the lock, the reserved room
// and the sync: how the append went before.
void unsynced(benchmark::State& state, fs::path dir) {
    appends(state, dir, [] {
        if (!capture_area(teach_scan())) return false;
        std::FILE* stream = std::fopen(database_file, "a+b");
        if (!stream) return false;
        std::setvbuf(stream, nullptr, _IONBF, 0);
        count_records(stream);
        char record[record_length];
        record[0] = teached_char;
        record[1] = '=';
        std::memcpy(record + 2, &arr[0][0], cell_count);
        record[record_length - 2] = '\r';
        record[record_length - 1] = '\n';
        const bool written = std::fwrite(record, 1, record_length, stream) == record_length;
        return std::fclose(stream) == 0 && written;
    });
}

}  // namespace

AppendPlaces::AppendPlaces(const fs::path& work) {
    folders_.disk = work / "append-disk";
    fs::create_directory(folders_.disk);
    write_database(folders_.disk, records_before);
    const fs::path tmpfs = work / "append-tmpfs";
    fs::create_directory(tmpfs);
    if (mount("glyvanta-bench", tmpfs.c_str(), "tmpfs", 0, "size=64m") == 0) {
        folders_.tmpfs = tmpfs;
        write_database(tmpfs, records_before);
    } else {
        std::fprintf(stderr, "glyvanta_bench: no tmpfs for the appends (mounting one needs root): left out\n");
    }
}

AppendPlaces::~AppendPlaces() {
    if (!folders_.tmpfs.empty()) umount2(folders_.tmpfs.c_str(), MNT_DETACH);
}

void register_append_benchmarks(const AppendFolders& folders) {
    for (const auto& [place, dir] : {std::pair{"disk", folders.disk}, std::pair{"tmpfs", folders.tmpfs}}) {
        if (dir.empty()) continue;
        benchmark::RegisterBenchmark((std::string("teach/") + place).c_str(), teach, dir)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("teach_unsynced/") + place).c_str(), unsynced, dir)
            ->Unit(benchmark::kMillisecond);
    }
}

std::vector<Row> append_rows(const Results& results, const AppendFolders& folders) {
    auto seconds = [&](const std::string& name) -> std::optional<double> {
        auto found = results.seconds.find(name);
        if (found == results.seconds.end()) return std::nullopt;
        return found->second;
    };
    std::vector<Row> rows;
    for (const auto& [place, dir] : {std::pair{"disk", folders.disk}, std::pair{"tmpfs", folders.tmpfs}}) {
        Row row{std::string("Teach, locked and synced, 1,000 records, on ") +
                    (std::string(place) == "disk" ? "the disk" : "tmpfs"),
                "",
                "",
                "",
                "< 50 ms",
                std::nullopt};
        if (dir.empty()) {
            row.measured = "left out (mounting a tmpfs needs root)";
            rows.push_back(row);
            continue;
        }
        auto synced = seconds(std::string("teach/") + place);
        auto plain = seconds(std::string("teach_unsynced/") + place);
        if (synced && plain) {
            const auto taught = results.counters.find(std::string("teach/") + place);
            const bool all = taught != results.counters.end() && taught->second.count("taught") &&
                             taught->second.at("taught") == 1;
            row.measured = duration(*synced) + (all ? "" : " (a teaching failed)");
            row.reference = duration(*plain) + " without lock, reserved room and sync";
            row.ratio = format("%.2f ×", *synced / *plain);
            if (all) row.met = *synced < 0.05;
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace glyvanta::bench
