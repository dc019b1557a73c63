// glyvanta-db check: everything that makes the file differ from what teaching writes.
#include "dbtool/commands.h"
#include "dbtool/database_check.h"
#include "dbtool/database_reader.h"

namespace glyvanta::dbtool {

namespace {

int run_check(const Invocation& call, std::ostream& out, std::ostream&) {
    std::FILE* stream = open_database(call.file);
    DatabaseCheck result;
    const bool read = check_database(stream, result, [&](const DatabaseFinding& finding) {
        // Each finding shows at once, also while a file that never ends is read on.
        out << format("offset %llu: ", static_cast<unsigned long long>(finding.offset)) << finding.text << std::endl;
        check_output(out);
    });
    close_after_reading(stream, call.file, !read);
    if (result.findings == 0) {
        out << call.file << ": " << records_phrase(result.records) << ", as teaching writes them\n";
        return status_ok;
    }
    out << call.file << ": " << result.findings << (result.findings == 1 ? " finding\n" : " findings\n");
    return status_findings;
}

}  // namespace

extern const Command check_command{
    .name = "check",
    .usage = "check [FILE]",
    .summary = "everything that differs from what teaching writes",
    .help =
        "Reports, each with its byte offset, everything that makes the file differ\n"
        "from what teaching writes: a record that is not 629 bytes, a line end other\n"
        "than CR LF, a CR inside a record, a byte 0x1A with data behind it (recognition\n"
        "never sees that data), a byte 0xFF (it ends the record count early), a last\n"
        "record cut short, a cell other than \"0\", \"1\" or the zero byte, a separator\n"
        "other than \"=\", and a record character that is not a letter or a digit.\n"
        "\n"
        "Findings are printed in file order as they are found.\n"
        "\n"
        "Exit status: 0 when the file is clean, 1 with findings, 2 when it cannot be read.\n",
    .run = run_check,
};

}  // namespace glyvanta::dbtool
