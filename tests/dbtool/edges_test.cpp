// glyvanta-db at its edges: PNG files that claim more than a screenshot
// holds, a FIFO given as the screenshot, and --png onto a symbolic link, a
// device node, a FIFO or a folder.  Each case runs the tool's own program in
// a child process with a watchdog, and looks at what it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dbtool/db_files.h"
#include "dbtool/tool_program.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_work_dir.h"

#if defined(__linux__)
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <zlib.h>
#endif

namespace glyvanta::test_support {
namespace {

#if defined(__linux__)

namespace fs = std::filesystem;

std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The PNG signature and a 640 x 480 RGB header, with its check sum.
std::string png_start() {
    const std::string ihdr = "IHDR" + be32(640) + be32(480) + std::string{8, 2, 0, 0, 0};
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), static_cast<uInt>(ihdr.size()));
    return "\x89PNG\r\n\x1a\n" + be32(13) + ihdr + be32(static_cast<std::uint32_t>(crc));
}

// A PNG whose chunk `type` holds 200 MB (of zero bytes, a sparse file that
// costs the disk nothing).
void write_huge_chunk(const std::string& name, const std::string& type) {
    constexpr std::uint32_t length = 200'000'000;
    write_file(name, png_start() + be32(length) + type + "Comment");
    fs::resize_file(name, png_start().size() + 8 + length + 4);
}

// Refused at once, in a few megabytes, where libpng alone would allocate what
// the chunk claims (2 GiB, and 414 MB for a 200 MB chunk), or would stop at
// another of its own reasons first: the reason is the chunk's claim.
TEST(RankOnAHostilePng, IsRefusedWithStatusTwoBeforeItCostsMemory) {
    TempWorkDir dir;
    write_file("DataBase.dat", three_records());
    fs::copy_file(std::string(GLYVANTA_TEST_DATA_DIR) + "/png/text_chunk_claims_2gib.png", "claims.png");
    ASSERT_EQ(fs::file_size("claims.png"), 44u);
    write_huge_chunk("huge.png", "tEXt");
    // A private chunk, which libpng knows nothing of.
    write_huge_chunk("private.png", "prIv");
    const struct {
        const char* shot;
        const char* claim;
    } cases[] = {{"claims.png", "tEXt chunk claims 2147483647"},
                 {"huge.png", "tEXt chunk claims 200000000"},
                 {"private.png", "prIv chunk claims 200000000"}};
    for (const auto& c : cases) {
        const Outcome run = run_tool_program({"rank", c.shot});
        EXPECT_EQ(run.status, dbtool::status_error) << c.shot;
        EXPECT_EQ(run.err, std::string("glyvanta-db: ") + c.shot +
                               ": refused: a chunk of the PNG file is larger than a 640 x 480 screenshot needs "
                               "(the " +
                               c.claim + " bytes)\n");
        // The tool's own few megabytes (more under the sanitizers), far below the claims.
        EXPECT_LT(run.peak_kib, 100 * 1024) << c.shot;
    }
}

TEST(RankOnAFifo, IsRefusedForTheScreenshotAsForTheDatabase) {
    TempWorkDir dir;
    write_file("DataBase.dat", three_records());
    ASSERT_EQ(mkfifo("shot.png", 0644), 0);
    const Outcome run = run_tool_program({"rank", "shot.png"});
    EXPECT_EQ(run.status, dbtool::status_error);
    EXPECT_EQ(run.err,
              "glyvanta-db: shot.png: a FIFO or a pipe, which may wait for ever for a writer; give rank the "
              "picture file itself\n");
}

// The files of a folder, by name.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool is_png(const fs::path& file) {
    return fs::is_regular_file(file) && read_file(file.string()).substr(0, 4) == "\x89PNG";
}

TEST(PngThroughASymbolicLink, ReplacesTheFileTheLinkLeadsTo) {
    TempWorkDir dir;
    write_file("DataBase.dat", three_records());
    fs::create_directory("pictures");
    write_file("pictures/grid.png", "the user's old picture");
    fs::create_symlink("pictures/grid.png", "link.png");
    // A link to a link, and a link to a file not there yet.
    fs::create_symlink("link.png", "link2.png");
    fs::create_symlink("pictures/new.png", "dangling.png");
    const struct {
        const char* link;
        const char* target;
    } cases[] = {{"link.png", "pictures/grid.png"},
                 {"link2.png", "pictures/grid.png"},
                 {"dangling.png", "pictures/new.png"}};
    for (const auto& c : cases) {
        write_file("pictures/grid.png", "the user's old picture");
        const Outcome run = run_tool_program({"show", "2", "--png", c.link});
        ASSERT_EQ(run.status, dbtool::status_ok) << c.link << ": " << run.err;
        EXPECT_TRUE(fs::is_symlink(c.link)) << c.link;
        EXPECT_TRUE(is_png(c.target)) << c.link;
    }
    EXPECT_EQ(names_in("pictures"), (std::vector<std::string>{"grid.png", "new.png"}));
}

struct NotRegularCase {
    const char* name;
    // Makes the file "out" of its kind; false where the machine does not allow it.
    bool (*make)();
    int status;
    const char* err;  // after "glyvanta-db: out"
};

void PrintTo(const NotRegularCase& c, std::ostream* os) { *os << c.name; }

class PngOntoAFileThatIsNotRegular : public ::testing::TestWithParam<NotRegularCase> {};

// The device of /dev/null (major 1, minor 3) under a name of the test's own.
bool make_null_device() { return mknod("out", S_IFCHR | 0666, makedev(1, 3)) == 0; }
bool make_fifo() { return mkfifo("out", 0644) == 0; }
bool make_folder() { return fs::create_directory("out"); }

TEST_P(PngOntoAFileThatIsNotRegular, WritesStraightIntoADeviceAndRefusesTheRestNeverReplacingIt) {
    const NotRegularCase& c = GetParam();
    TempWorkDir dir;
    write_file("DataBase.dat", three_records());
    if (!c.make()) GTEST_SKIP() << "cannot make " << c.name << " here (a device node needs root)";
    struct stat before {};
    ASSERT_EQ(lstat("out", &before), 0);
    const Outcome run = run_tool_program({"show", "1", "--png", "out"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err[0] ? "glyvanta-db: out" + std::string(c.err) + "\n" : "");
    struct stat after {};
    ASSERT_EQ(lstat("out", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(names_in("."), (std::vector<std::string>{"DataBase.dat", "err.txt", "out"}));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PngOntoAFileThatIsNotRegular,
    ::testing::Values(NotRegularCase{"ADeviceNode", make_null_device, dbtool::status_ok, ""},
                      NotRegularCase{"AFifo", make_fifo, dbtool::status_error,
                                     ": a FIFO, not a regular file; glyvanta-db replaces only regular files"},
                      NotRegularCase{"AFolder", make_folder, dbtool::status_error,
                                     ": a folder, not a regular file; glyvanta-db replaces only regular files"}),
    CaseName());

#endif

}  // namespace
}  // namespace glyvanta::test_support
