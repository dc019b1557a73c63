// glyvanta-db's own program run in a child process, with a watchdog, for the
// tests that must see its exit status, its memory or a hang.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/file_text.h"

namespace glyvanta::test_support {

// What the tool's program came to.
struct Outcome {
    int status = -1;    // -1 when it did not end by itself within the watchdog's time
    long peak_kib = 0;  // its largest resident size
    std::string err;
};

// Runs glyvanta-db with `args` in the current folder, standard error into
// err.txt, and a watchdog of five seconds.
inline Outcome run_tool_program(const std::vector<std::string>& args) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_WRONLY);
        dup2(err, STDERR_FILENO);
        dup2(null, STDOUT_FILENO);
        std::vector<char*> argv{const_cast<char*>(GLYVANTA_DB_TOOL)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        alarm(5);  // kept across exec
        execv(GLYVANTA_DB_TOOL, argv.data());
        _exit(127);
    }
    Outcome outcome;
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return outcome;
    if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    outcome.peak_kib = usage.ru_maxrss;
    outcome.err = file_text("err.txt");
    return outcome;
}

}  // namespace glyvanta::test_support
