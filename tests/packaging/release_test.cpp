// A release anyone can check: both change logs tell one history, one commit
// makes the same release bytes in any folder at any time, the package's
// members carry the commit's time, and every file of a release names its
// version.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/file_text.h"
#include "tests/support/temp_work_dir.h"
#include "tests/window/x_harness.h"

namespace glyvanta {
namespace {

using test_support::file_text;

const std::filesystem::path source_dir = GLYVANTA_SOURCE_DIR;

struct Release {
    std::string version;
    std::string date;  // YYYY-MM-DD
    bool operator==(const Release&) const = default;
};

void PrintTo(const Release& release, std::ostream* out) { *out << release.version << " of " << release.date; }

// "## [X.Y.Z] - YYYY-MM-DD", newest first.
std::vector<Release> change_log_releases(const std::string& log) {
    std::vector<Release> releases;
    const std::regex heading("^## \\[([0-9]+\\.[0-9]+\\.[0-9]+)\\] - ([0-9]{4}-[0-9]{2}-[0-9]{2})$");
    std::stringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, heading)) releases.push_back({match[1], match[2]});
    }
    return releases;
}

// "glyvanta (X.Y.Z) ...", then its " -- NAME <ADDRESS>  Day, DD Mon YYYY
// HH:MM:SS +0000" line, newest first.
std::vector<Release> debian_releases(const std::string& log) {
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    std::vector<Release> releases;
    const std::regex entry("^glyvanta \\(([^)]+)\\) .*");
    const std::regex trailer("^ -- .+ <.+>  [A-Z][a-z]{2}, ([0-9]{2}) ([A-Z][a-z]{2}) ([0-9]{4}) [0-9:]{8} \\+0000$");
    std::stringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, entry)) releases.push_back({match[1], ""});
        if (!std::regex_match(line, match, trailer) || releases.empty()) continue;
        const auto month = months.find(match[2]);
        if (month == std::string::npos || month % 3 != 0) continue;
        releases.back().date = std::string(match[3]) + (month < 27 ? "-0" : "-") + std::to_string(month / 3 + 1) + "-" +
                               std::string(match[1]);
    }
    return releases;
}

TEST(ReleaseHistory, BothChangeLogsNameTheSameReleasesOnTheSameDays) {
    const std::vector<Release> releases = change_log_releases(file_text(source_dir / "CHANGELOG.md"));
    ASSERT_FALSE(releases.empty()) << "no release in CHANGELOG.md";
    EXPECT_EQ(debian_releases(file_text(source_dir / "packaging/changelog")), releases);
}

// Every change adds its line to [Unreleased], which stands above the releases.
TEST(ReleaseHistory, UnreleasedStandsAboveEveryRelease) {
    const std::string log = file_text(source_dir / "CHANGELOG.md");
    const auto first = log.find("\n## ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.substr(first, log.find('\n', first + 1) - first), "\n## [Unreleased]");
}

#if defined(__linux__) && defined(GLYVANTA_WINDOW_BINARY)

using window_test::Command;
using window_test::Output;

// A shell command's output and error output together, in `cwd`.
Output shell(const std::string& script, const std::filesystem::path& cwd = {},
             std::vector<std::pair<std::string, std::string>> set_env = {}, int time_limit_s = 300) {
    Command command;
    command.argv = {"sh", "-c", script + " 2>&1"};
    command.cwd = cwd;
    set_env.emplace_back("LC_ALL", "C");
    set_env.emplace_back("TZ", "UTC");
    command.set_env = std::move(set_env);
    // The make that runs the suite must not lend its job server to a build
    // of the test's own, nor a time of its own to the package.
    command.unset_env = {"SOURCE_DATE_EPOCH", "MAKEFLAGS", "MFLAGS", "MAKELEVEL"};
    command.time_limit_s = time_limit_s;
    return window_test::run(command);
}

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

bool in_git_checkout() { return shell("git -C " + quoted(source_dir) + " rev-parse --verify -q HEAD").status == 0; }

// The package of this build folder, made by cpack as make deb makes it.
std::filesystem::path pack(const std::filesystem::path& out, std::vector<std::pair<std::string, std::string>> env) {
    const Output packed = shell("'" GLYVANTA_CPACK "' --config '" GLYVANTA_BUILD_DIR "/CPackConfig.cmake' -G DEB -B " +
                                    quoted(out),
                                {}, std::move(env));
    EXPECT_EQ(packed.status, 0) << packed.text;
    for (const auto& entry : std::filesystem::directory_iterator(out))
        if (entry.path().extension() == ".deb") return entry.path();
    ADD_FAILURE() << "no .deb in " << out << " from\n" << packed.text;
    return {};
}

struct MemberTimes {
    const char* name;
    const char* source_date_epoch;  // empty: not set
};

void PrintTo(const MemberTimes& times, std::ostream* out) { *out << times.name; }

class PackageTimes : public ::testing::TestWithParam<MemberTimes> {};

// Every member of the .deb, and every file inside its two archives, carries
// SOURCE_DATE_EPOCH, or the last commit's time when it is not set: never the
// time the package was made.
TEST_P(PackageTimes, EveryMemberCarriesTheSourceDate) {
    if (!in_git_checkout()) GTEST_SKIP() << source_dir << " is no git checkout";
    std::string epoch = GetParam().source_date_epoch;
    std::vector<std::pair<std::string, std::string>> env;
    if (epoch.empty()) {
        epoch = shell("git -C " + quoted(source_dir) + " log -1 --format=%ct").text;
        epoch.erase(epoch.find_last_not_of('\n') + 1);
    } else {
        env.emplace_back("SOURCE_DATE_EPOCH", epoch);
    }
    test_support::TempWorkDir work;
    const std::filesystem::path deb = pack(work.path() / "package", env);
    ASSERT_FALSE(deb.empty());
    const std::string deb_q = quoted(deb);
    // ar's listing says the minute; the archives' listings the second.
    const std::string minute = shell("date -u -d @" + epoch + " '+%b %e %H:%M %Y'").text;
    const std::string second = shell("date -u -d @" + epoch + " '+%Y-%m-%d %H:%M:%S'").text;
    const Output members = shell("ar tv " + deb_q);
    ASSERT_EQ(members.status, 0) << members.text;
    std::stringstream member_lines(members.text);
    int count = 0;
    for (std::string line; std::getline(member_lines, line); ++count)
        EXPECT_NE(line.find(minute.substr(0, minute.size() - 1)), std::string::npos) << line << "\nnot at " << minute;
    EXPECT_EQ(count, 3) << members.text;
    for (const char* archive : {"--ctrl-tarfile", "--fsys-tarfile"}) {
        const Output files = shell("dpkg-deb " + std::string(archive) + " " + deb_q + " | tar -tv --full-time");
        ASSERT_EQ(files.status, 0) << files.text;
        std::stringstream lines(files.text);
        for (std::string line; std::getline(lines, line);)
            EXPECT_NE(line.find(second.substr(0, second.size() - 1)), std::string::npos)
                << archive << ": " << line << "\nnot at " << second;
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, PackageTimes,
                         ::testing::Values(MemberTimes{"LastCommit", ""}, MemberTimes{"Set", "1000000000"}),
                         [](const auto& test) { return std::string(test.param.name); });

// The package from this build and the page's site: the package's Version,
// the packaged glyvanta --version and glyvanta-db --version, both manual
// pages, the metainfo's newest release and the page's footer all name the
// project's version (scripts/release-versions.sh, which make dist runs too).
TEST(ReleaseVersions, EveryFileOfTheReleaseNamesTheProjectVersion) {
    const std::filesystem::path site = GLYVANTA_WEB_SITE;
    if (!std::filesystem::exists(site / "index.html"))
        GTEST_SKIP() << "no page in " << site << " (make web builds it; make test does before this suite)";
    test_support::TempWorkDir work;
    const std::filesystem::path deb = pack(work.path() / "package", {});
    ASSERT_FALSE(deb.empty());
    const Output versions = shell("sh " + quoted(source_dir / "scripts/release-versions.sh") + " " + quoted(deb) + " " +
                                  quoted(site) + " " GLYVANTA_VERSION);
    EXPECT_EQ(versions.status, 0) << versions.text;
    for (const std::string place :
         {"package Version", "glyvanta --version", "glyvanta-db --version", "manual page glyvanta(1)",
          "manual page glyvanta-db(1)", "newest release of " GLYVANTA_APP_ID ".metainfo.xml", "the page's footer"})
        EXPECT_NE(("\n" + versions.text).find("\n" + place + ": " GLYVANTA_VERSION "\n"), std::string::npos)
            << place << " in\n"
            << versions.text;
}

// The release a packager makes: two clones of this commit, in two folders
// of different names and depths, with their files of different times, each
// `make dist` in its turn, the second under another umask and time zone;
// every file of both release folders (the source archive, the .deb, the
// site's archive, SHA256SUMS) the same bytes.  The first clone makes a
// `make deb` of its own first, in another build folder, which is the
// release's .deb too.
TEST(ReproducibleRelease, TwoClonesInTwoFoldersAtTwoTimesMakeTheSameBytes) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "make dist builds apart from this folder; the release suite tries it";
#endif
    if (!in_git_checkout()) GTEST_SKIP() << source_dir << " is no git checkout";
    std::string commit = shell("git -C " + quoted(source_dir) + " rev-parse HEAD").text;
    commit.erase(commit.find_last_not_of('\n') + 1);
    test_support::TempWorkDir work;
    const std::filesystem::path clones[] = {work.path() / "a", work.path() / "second-place" / "glyvanta-clone"};
    const char* file_times[] = {"2001-09-09 01:46:40", "now"};
    const char* before_dist[] = {
        "make deb JOBS=4 DEB_BUILD=build-elsewhere/deb && mv glyvanta_*.deb ../deb-alone.deb && ",
        "umask 0002 && export TZ=Asia/Tokyo && "};
    std::vector<std::string> listings;
    for (int n = 0; n < 2; ++n) {
        const std::filesystem::path& clone = clones[n];
        const Output made = shell("git clone -q --no-hardlinks " + quoted(source_dir) + " " + quoted(clone) +
                                      " && cd " + quoted(clone) + " && git checkout -q --detach " + commit +
                                      " && find . -path ./.git -prune -o -exec touch -h -d '" + file_times[n] +
                                      "' {} + && " + before_dist[n] + "make dist JOBS=4",
                                  {}, {}, 280);
        ASSERT_EQ(made.status, 0) << "make dist in " << clone << ":\n" << made.text;
        listings.push_back(shell("cd " + quoted(clone / "dist") + " && find . -type f | sort").text);
    }
    EXPECT_EQ(listings[0], listings[1]);
    EXPECT_NE(listings[0].find("/SHA256SUMS\n"), std::string::npos) << listings[0];
    std::stringstream files(listings[0]);
    for (std::string file; std::getline(files, file);) {
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".deb") == 0) {
            EXPECT_TRUE(file_text(work.path() / "deb-alone.deb") == file_text(clones[1] / "dist" / file))
                << "make deb made another " << file << " than make dist";
        }
        const std::string first = file_text(clones[0] / "dist" / file);
        EXPECT_FALSE(first.empty()) << file;
        EXPECT_TRUE(first == file_text(clones[1] / "dist" / file))
            << file << " differs between the two clones:\n"
            << shell("cmp " + quoted(clones[0] / "dist" / file) + " " + quoted(clones[1] / "dist" / file)).text;
    }
}

#endif

}  // namespace
}  // namespace glyvanta
