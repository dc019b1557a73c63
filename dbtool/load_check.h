// Whether a file may replace DataBase.dat: the page's Load asks this before
// it replaces anything.  The file is read by the rules of glyvanta-db check
// (dbtool/database_check.h), with the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace glyvanta::dbtool {

struct LoadCheck {
    enum class Verdict {
        fine,     // as teaching writes it
        confirm,  // it has findings, which the user sees before it is loaded
        refuse,   // none of its records is whole, or it would hide records taught behind it
    };
    Verdict verdict = Verdict::fine;
    // Why it is refused.
    std::string reason;
    // The records a reader finds in it, a last one cut short included.
    std::uint64_t records = 0;
    // Those among them that are whole templates (DatabaseCheck::whole).
    std::uint64_t whole = 0;
    // How many findings the check reported, and the first few, each as
    // glyvanta-db check shows it ("offset N: ...").
    std::uint64_t findings = 0;
    std::vector<std::string> first_findings;
};

// How many findings a LoadCheck keeps for the user to see.
constexpr std::size_t shown_findings = 5;

// Checks the file behind `stream` (seekable, from its first byte).  Returns
// false when the file cannot be read.
bool check_before_loading(std::FILE* stream, LoadCheck& result);

// The check as one JSON object: {"verdict": "fine" | "confirm" | "refuse",
// "reason", "records", "whole", "findings", "first": [...]}.
std::string load_check_json(const LoadCheck& check);

}  // namespace glyvanta::dbtool
