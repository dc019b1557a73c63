// Fuzzes the reading and ranking of DataBase.dat, and the append behind it:
// arbitrary bytes as the database, then a recognition and a teaching on them.
// Recognition must rank exactly the records that reading one character at a
// time yields, and teaching must add one whole record behind every byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/exchange.h"
#include "platform/platform.h"
#include "recog/database.h"
#include "recog/recog.h"
#include "recog/state.h"
#include "shell/shell.h"
#include "tests/recog/char_by_char.h"
#include "tests/support/temp_work_dir.h"

namespace {

using namespace glyvanta;

void paint(const Rect& r, int colour) {
    for (int py = r.top; py <= r.bottom; ++py)
        for (int px = r.left; px <= r.right; ++px)
            putpixel(static_cast<std::int16_t>(px), static_cast<std::int16_t>(py), static_cast<std::int16_t>(colour));
}

// Every input costs seconds of the messages' virtual time.
headless::Options unlimited_time() {
    headless::Options options;
    options.time_limit_ms = UINT64_MAX;
    return options;
}

// The program as after start-up, with a drawing in each area that reaches
// every cell of the glyph matrix, so that each input starts from the same one.
// The data files lie in a folder of their own, which the fuzzer works in only
// while it runs an input: between inputs it is back in the folder it was
// started in, where libFuzzer reads and writes the corpus and the inputs
// that crash, also by relative names.
struct Bench {
    headless::HeadlessHost host{unlimited_time()};
    std::filesystem::path started_in = std::filesystem::current_path();
    test_support::TempWorkDir dir;
    Bench() {
        platform::install_host(&host);
        reset_globals();
        platform::reset();
        init_graph();
        // Boxes 30 wide and 80 high: small, and tall enough to reach row 24.
        paint(draw_scan(), 7);
        paint({95, 95, 100, 175}, 8);
        paint({95, 165, 125, 175}, 8);
        paint(teach_scan(), 7);
        paint({420, 95, 450, 100}, 8);
        paint({432, 95, 438, 175}, 8);
        teached_char = 'T';
        std::filesystem::current_path(started_in);
    }
};

// The data files' folder while one input runs.
class InDataFolder {
public:
    explicit InDataFolder(const Bench& bench) : bench_(bench) { std::filesystem::current_path(bench.dir.path()); }
    ~InDataFolder() { std::filesystem::current_path(bench_.started_in); }
    InDataFolder(const InDataFolder&) = delete;
    InDataFolder& operator=(const InDataFolder&) = delete;

private:
    const Bench& bench_;
};

std::string read_file(const char* name) {
    std::string bytes;
    if (std::FILE* f = std::fopen(name, "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "database fuzzer: %s\n", what);
        std::abort();
    }
}

}  // namespace

// An input that crashes is written where the fuzzer was started, also when
// it crashes in the data files' folder: unless the command line says where,
// the starting folder becomes the prefix of those files.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int k = 1; k < *argc; ++k)
        if (std::strncmp((*argv)[k], "-artifact_prefix=", 17) == 0) return 0;
    static std::string prefix = "-artifact_prefix=" + std::filesystem::current_path().string() + "/";
    static std::vector<char*> args(*argv, *argv + *argc);
    args.insert(args.begin() + 1, prefix.data());
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Bench bench;
    const InDataFolder in_data_folder(bench);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (std::FILE* f = std::fopen(database_file, "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    recognized_char = 0;
    recognized_per = -1;
    recog_char();
    check(read_file(database_file) == bytes, "recognition changed the database");
    const std::uint64_t count = testing::count_char_by_char(bytes);
    if (count == 0) {
        check(recognized_per == -1, "a database without records gave a result");
    } else {
        std::int16_t best = -1;
        char best_char = 0;
        for (const auto& record : testing::read_char_by_char(bytes, count)) {
            int equal = 0;
            for (int k = 0; k < 625; ++k) equal += record.cells[k] == (&arr[0][0])[k];
            const std::int16_t score = static_cast<std::int16_t>(4 * equal / 25);
            if (score > best) {
                best = score;
                best_char = record.character;
            }
        }
        check(recognized_per == best && recognized_char == best_char, "recognition ranked other records");
    }

    check(teach_char() == 1, "teaching failed");
    const std::string after = read_file(database_file);
    check(after.size() == bytes.size() + 629, "teaching did not add one whole record");
    check(after.compare(0, bytes.size(), bytes) == 0, "teaching changed earlier bytes");
    check(after.compare(bytes.size(), 2, "T=") == 0 && after.compare(bytes.size() + 2, 625, &arr[0][0], 625) == 0 &&
              after.compare(bytes.size() + 627, 2, "\r\n") == 0,
          "teaching wrote another record");
    return 0;
}
