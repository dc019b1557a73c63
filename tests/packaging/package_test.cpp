// The Debian package: CPack's DEB generator on this build folder makes
// glyvanta_<version>_<arch>.deb, whose files land where Debian keeps them and
// whose dependencies are the shared libraries the two programs load, and
// nothing that only building or testing needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_text.h"
#include "tests/support/temp_work_dir.h"
#include "tests/window/x_harness.h"

namespace glyvanta {
namespace {

// Both change logs begin with the version the build gives the programs and
// the package: the Debian one as dpkg reads it, CHANGELOG.md as its first
// release, below [Unreleased].
TEST(ChangeLogs, BeginWithTheProjectVersion) {
    const std::filesystem::path source = GLYVANTA_SOURCE_DIR;
    const std::string debian = test_support::file_text(source / "packaging/changelog");
    EXPECT_EQ(debian.substr(0, debian.find('\n')), "glyvanta (" GLYVANTA_VERSION ") unstable; urgency=medium");
    const std::string log = test_support::file_text(source / "CHANGELOG.md");
    auto first = log.find("\n## [");
    const std::string unreleased = "\n## [Unreleased]\n";
    if (log.compare(first, unreleased.size(), unreleased) == 0) first = log.find("\n## [", first + 1);
    ASSERT_NE(first, std::string::npos) << "no release in CHANGELOG.md";
    EXPECT_EQ(log.substr(first + 1, log.find('\n', first + 1) - first - 1).rfind("## [" GLYVANTA_VERSION "] - ", 0), 0u)
        << log.substr(first + 1, 40);
}

#if defined(__linux__) && defined(GLYVANTA_WINDOW_BINARY)

using test_support::file_text;
using window_test::Command;
using window_test::Output;

// Runs one command for the package tests and hands back its status and text. The C locale keeps
// the tools' words untranslated, on which checks such as the one for "stripped" rest. Leak
// detection is off so that in a sanitizer build a leak report can't change a program's status or
// output. The limit of 300 seconds has to be long enough for building the package too.
Output run_tool(std::vector<std::string> argv) {
    Command command;
    command.argv = std::move(argv);
    command.set_env = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"LC_ALL", "C"}};
    command.time_limit_s = 300;
    return window_test::run(command);
}

// Cuts blanks and newlines off the end only, so "amd64\n" becomes "amd64" while a leading blank or
// the inner line breaks of a description stay. Text of nothing but blanks gives an empty string.
std::string trimmed(const std::string& text) {
    const auto end = text.find_last_not_of(" \n");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// The package, built once for all the cases below, and unpacked.
class DebianPackage : public ::testing::Test {
protected:
    // Runs once before the first case, and only stores what happened. The judgement is left to
    // SetUp, so that each case reports a failed build with the tool's own output. The members are
    // static because GoogleTest makes a new fixture object for each case.
    static void SetUpTestSuite() {
        work_ = std::make_unique<test_support::TempWorkDir>();
        const std::filesystem::path out = work_->path() / "package";
        build_ = run_tool(
            {GLYVANTA_CPACK, "--config", GLYVANTA_BUILD_DIR "/CPackConfig.cmake", "-G", "DEB", "-B", out.string()});
        architecture_ = trimmed(run_tool({"dpkg", "--print-architecture"}).text);
        // The name is put together from the version and the architecture dpkg reports, not
        // searched for in the folder. A package built under another name therefore counts as
        // missing.
        deb_ = out / ("glyvanta_" GLYVANTA_VERSION "_" + architecture_ + ".deb");
        // dpkg-deb -x only extracts the files below "root" and installs nothing, so the cases can
        // open and run them there. Without a package there is nothing to extract, and SetUp
        // reports that.
        if (std::filesystem::exists(deb_))
            run_tool({"dpkg-deb", "-x", deb_.string(), (work_->path() / "root").string()});
    }
    // Frees the work folder's object as soon as the last case is done, not at program end. Paths
    // from unpacked() and deb_ are of use only until then.
    static void TearDownTestSuite() { work_.reset(); }
    void SetUp() override {
        ASSERT_EQ(build_.status, 0) << build_.text;
        ASSERT_TRUE(std::filesystem::exists(deb_)) << "no " << deb_ << " from\n" << build_.text;
    }

    // With a single field named, dpkg-deb prints its bare value without the "Name:" in front, so
    // the trimmed text can be compared directly.
    static std::string field(const std::string& name) {
        return trimmed(run_tool({"dpkg-deb", "--field", deb_.string(), name}).text);
    }
    // The path must be relative, without a leading slash. Joining an absolute path would discard
    // the folder in front of it, and the cases would then look at the machine's own installed
    // files.
    static std::filesystem::path unpacked(const std::string& path) { return work_->path() / "root" / path; }

    static std::unique_ptr<test_support::TempWorkDir> work_;
    static Output build_;
    static std::string architecture_;
    static std::filesystem::path deb_;
};

std::unique_ptr<test_support::TempWorkDir> DebianPackage::work_;
Output DebianPackage::build_;
std::string DebianPackage::architecture_;
std::filesystem::path DebianPackage::deb_;

TEST_F(DebianPackage, NamesItselfInItsControlFields) {
    EXPECT_EQ(field("Package"), "glyvanta");
    EXPECT_EQ(field("Version"), GLYVANTA_VERSION);
    EXPECT_EQ(field("Architecture"), architecture_);
    EXPECT_EQ(field("Section"), "education");
    EXPECT_EQ(field("Priority"), "optional");
    // Wants a name, one blank and an address in angle brackets with exactly one @ and no blanks in
    // it. regex_match has to cover the whole field, so text behind the closing bracket fails.
    EXPECT_TRUE(std::regex_match(field("Maintainer"), std::regex("[^<>]+ <[^<>@ ]+@[^<>@ ]+>"))) << field("Maintainer");
    // A synopsis line, then an extended description.
    const std::string description = field("Description");
    const auto line_end = description.find('\n');
    ASSERT_NE(line_end, std::string::npos) << description;
    EXPECT_FALSE(description.substr(0, line_end).empty());
    // The search starts at the end of the synopsis, so a mention of the tool in that first line
    // alone isn't enough.
    EXPECT_NE(description.find("glyvanta-db", line_end), std::string::npos) << description;
}

// The packages that only building, testing, benchmarking, fuzzing, packaging
// or the page need, as scripts/deps lists them for installing ("#" begins a
// comment).  Building needs every one of the run group: the programs load
// only the shared libraries behind its -dev packages.
std::vector<std::string> build_or_test_packages() {
    std::vector<std::string> packages;
    for (const char* group : {"run", "test", "bench", "fuzz", "deb", "web", "web-test"}) {
        const std::filesystem::path list = std::filesystem::path(GLYVANTA_SOURCE_DIR) / "scripts" / "deps" /
                                           (std::string(group) + ".txt");
        if (!std::filesystem::exists(list)) continue;
        std::stringstream lines(file_text(list));
        for (std::string line; std::getline(lines, line);) {
            std::stringstream words(line.substr(0, line.find('#')));
            // A name ending in "?" is installed only where the release has it.
            for (std::string name; words >> name;) packages.push_back(name.substr(0, name.find('?')));
        }
    }
    return packages;
}

// The packages that hold the shared library `soname` on this machine, as
// dpkg knows them: the release's own names (libpng16-16 on Debian 12,
// libpng16-16t64 since the 64-bit time transition of Debian 13), a
// multi-arch one without its ":amd64".
std::vector<std::string> packages_holding(const std::string& soname) {
    std::vector<std::string> packages;
    std::stringstream lines(run_tool({"dpkg-query", "--search", "*/" + soname}).text);
    for (std::string line; std::getline(lines, line);) {
        // "libc6:amd64, libc6-dev:amd64: /usr/lib/..."; a diversion's line says so.
        const auto end = line.find(": /");
        if (end == std::string::npos || line.rfind("diversion ", 0) == 0) continue;
        std::stringstream names(line.substr(0, end));
        for (std::string name; std::getline(names >> std::ws, name, ',');)
            packages.push_back(name.substr(0, name.find(':')));
    }
    return packages;
}

// Depends as dpkg-shlibdeps reads it off the executables: each library the
// programs load, under the name of the package that holds it here, with the
// least version their symbols need where the library's package tells one (a
// sanitizer build adds libasan8 without);
// and nothing that only building or testing needs: no -dev package, none of
// the packages those lists name, nor a versioned name of one (g++-12,
// clang-14).
TEST_F(DebianPackage, DependsOnTheLibrariesTheProgramsLoadAndNothingElse) {
    const std::string depends = field("Depends");
    std::vector<std::string> names;
    std::vector<std::string> versioned;
    std::stringstream list(depends);
    for (std::string item; std::getline(list, item, ',');) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(item, match, std::regex(" *([a-z0-9.+-]+)( \\(>= [^)]+\\))? *")))
            << "not a package, with or without its least version: \"" << item << "\" in " << depends;
        names.push_back(match[1]);
        if (match[2].matched) versioned.push_back(match[1]);
    }
    for (const char* library : {"libc.so.6", "libstdc++.so.6", "libSDL2-2.0.so.0", "libpng16.so.16"}) {
        const std::vector<std::string> owners = packages_holding(library);
        ASSERT_FALSE(owners.empty()) << "no package holds " << library;
        EXPECT_TRUE(std::any_of(owners.begin(), owners.end(),
                                [&](const std::string& owner) {
                                    return std::find(versioned.begin(), versioned.end(), owner) != versioned.end();
                                }))
            << library << "'s package (" << owners.front() << ") with its least version missing from " << depends;
    }
    const std::vector<std::string> build_or_test = build_or_test_packages();
    ASSERT_FALSE(build_or_test.empty());
    for (const std::string& name : names) {
        EXPECT_FALSE(name.size() > 4 && name.compare(name.size() - 4, 4, "-dev") == 0) << name << " in " << depends;
        for (const std::string& listed : build_or_test)
            EXPECT_FALSE(name == listed || name.rfind(listed + "-", 0) == 0)
                << name << " (" << listed << ", which only building or testing needs) in " << depends;
    }
}

// Path and mode are kept as text in the form dpkg-deb --contents prints them, with "./" in front
// of the path, so that they compare without conversion.
struct PackagedFile {
    const char* path;
    const char* mode;
};

const PackagedFile packaged_files[] = {
    {"./usr/bin/glyvanta", "-rwxr-xr-x"},
    {"./usr/bin/glyvanta-db", "-rwxr-xr-x"},
    {"./usr/share/applications/" GLYVANTA_APP_ID ".desktop", "-rw-r--r--"},
    {"./usr/share/metainfo/" GLYVANTA_APP_ID ".metainfo.xml", "-rw-r--r--"},
    {"./usr/share/icons/hicolor/32x32/apps/glyvanta.png", "-rw-r--r--"},
    {"./usr/share/icons/hicolor/48x48/apps/glyvanta.png", "-rw-r--r--"},
    {"./usr/share/icons/hicolor/64x64/apps/glyvanta.png", "-rw-r--r--"},
    {"./usr/share/icons/hicolor/128x128/apps/glyvanta.png", "-rw-r--r--"},
    {"./usr/share/pixmaps/glyvanta.png", "-rw-r--r--"},
    {"./usr/share/man/man1/glyvanta.1.gz", "-rw-r--r--"},
    {"./usr/share/man/man1/glyvanta-db.1.gz", "-rw-r--r--"},
    {"./usr/share/doc/glyvanta/copyright", "-rw-r--r--"},
    {"./usr/share/doc/glyvanta/changelog.gz", "-rw-r--r--"},
};

TEST_F(DebianPackage, HoldsExactlyItsFilesUnderUsrOwnedByRoot) {
    const Output contents = run_tool({"dpkg-deb", "--contents", deb_.string()});
    ASSERT_EQ(contents.status, 0) << contents.text;
    std::vector<std::string> files;
    std::stringstream lines(contents.text);
    for (std::string line; std::getline(lines, line);) {
        // mode owner/group size date time path
        std::stringstream columns(line);
        std::string mode, owner, size, date, time, path;
        // The columns are split at blanks, so a path with a blank in it would be cut short and
        // then reported as unexpected.
        columns >> mode >> owner >> size >> date >> time >> path;
        EXPECT_EQ(owner, "root/root") << line;
        EXPECT_EQ(path.rfind("./usr/", 0), 0u) << line;
        // A path under usr/local passes the check above, as it also begins with "./usr/", and
        // needs this one to be refused.
        EXPECT_EQ(path.rfind("./usr/local/", 0), std::string::npos) << line;
        // Folders are checked for owner, place and mode, but are not collected, since the table
        // names files only.
        if (mode[0] == 'd') {
            EXPECT_EQ(mode, "drwxr-xr-x") << line;
            continue;
        }
        files.push_back(path);
        const auto expected = std::find_if(std::begin(packaged_files), std::end(packaged_files),
                                           [&](const PackagedFile& file) { return path == file.path; });
        // The end iterator points at no entry, so the loop must go on before the mode is read
        // through it.
        if (expected == std::end(packaged_files)) {
            ADD_FAILURE() << "a file the package should not hold: " << line;
            continue;
        }
        EXPECT_EQ(mode, expected->mode) << line;
    }
    // The loop above finds files too many; this one finds files that are absent.
    for (const PackagedFile& file : packaged_files)
        EXPECT_NE(std::find(files.begin(), files.end(), file.path), files.end()) << "no " << file.path << " in\n"
                                                                                 << contents.text;
}

TEST_F(DebianPackage, TheMenuEntryStartsUsrBinGlyvantaInTheHomeFolder) {
    const std::string entry = file_text(unpacked("usr/share/applications/" GLYVANTA_APP_ID ".desktop"));
    for (const std::string line :
         {"Exec=sh -c \"cd ~ && exec '/usr/bin/glyvanta'\"", "TryExec=/usr/bin/glyvanta", "Icon=glyvanta"})
        EXPECT_NE(entry.find("\n" + line + "\n"), std::string::npos) << "no line " << line << " in\n" << entry;
}

// The source with the project's version where it says @PROJECT_VERSION@.
std::string with_version(std::string text) {
    const std::string mark = "@PROJECT_VERSION@";
    // The search goes on at the place just replaced. This ends because the version doesn't contain
    // the mark; if it did, the loop would find it again for ever.
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
        text.replace(at, mark.size(), GLYVANTA_VERSION);
    return text;
}

TEST_F(DebianPackage, TheManualPagesAreTheSourcesWithTheVersionCompressed) {
    for (const auto& [packed, source] : {std::pair{"usr/share/man/man1/glyvanta.1.gz", "hosts/window/glyvanta.1"},
                                         std::pair{"usr/share/man/man1/glyvanta-db.1.gz", "dbtool/glyvanta-db.1"}}) {
        // gzip -dc writes the unpacked page to its output and leaves the .gz file as it is.
        const Output page = run_tool({"gzip", "-dc", unpacked(packed).string()});
        EXPECT_EQ(page.status, 0) << packed;
        const std::string expected = with_version(file_text(std::filesystem::path(GLYVANTA_SOURCE_DIR) / source));
        // Looks at the expected text itself before the comparison. If a source had lost its
        // version mark, page and source would still be equal and the next check alone would pass.
        EXPECT_NE(expected.find("\"GLYVANTA " GLYVANTA_VERSION "\""), std::string::npos) << source;
        EXPECT_EQ(page.text, expected) << packed;
    }
}

TEST_F(DebianPackage, TheExecutablesAreStrippedAndRunWithTheSystemsLibraries) {
    for (const char* program : {"usr/bin/glyvanta", "usr/bin/glyvanta-db"}) {
        // With -b the path is not printed, so no part of a folder's name can be taken for the
        // answer.
        const Output kind = run_tool({"file", "-b", unpacked(program).string()});
        EXPECT_NE(kind.text.find("ELF"), std::string::npos) << program << ": " << kind.text;
        // The comma matters: an executable with symbols is described as "not stripped", which
        // contains "stripped" but not ", stripped".
        EXPECT_NE(kind.text.find(", stripped"), std::string::npos) << program << ": " << kind.text;
    }
    // The status is 0 only if the dynamic loader finds the shared libraries, so starting the
    // unpacked program tests more than its text.
    const Output help = run_tool({unpacked("usr/bin/glyvanta-db").string(), "--help"});
    EXPECT_EQ(help.status, 0) << help.text;
    EXPECT_NE(help.text.find("glyvanta-db"), std::string::npos) << help.text;
    const Output version = run_tool({unpacked("usr/bin/glyvanta").string(), "--version"});
    EXPECT_EQ(version.status, 0) << version.text;
    // The whole output is compared, so even one extra warning line fails.
    EXPECT_EQ(version.text, "glyvanta " GLYVANTA_VERSION "\n");
}

#endif

}  // namespace
}  // namespace glyvanta
