// glyvanta-db test: how well the records recognise new drawings, taught
// in another folder.  It is run beside eval's report (eval_command.cpp);
// its command stands apart so that the page, which takes eval's report,
// needs none of test's sheet writing.
#include <string>

#include "dbtool/commands.h"
#include "dbtool/eval.h"
#include "recog/recog.h"

namespace glyvanta::dbtool {

namespace {

constexpr Option test_options[] = {{"--json"},
                                   {"--sheet", "the name of the PNG file to draw the failed drawings into"}};

const std::string threshold = std::to_string(recognition_threshold);

const std::string test_help =
    "Recognises each record of the file DRAWINGS, a database of drawings taught\n"
    "elsewhere (in another folder) and never taught into FILE, against all the\n"
    "records of FILE, exactly as Recognize scores a drawing: its cells as stored,\n"
    "zero bytes included, against each record's in file order; the first record\n"
    "with the highest score wins, and a drawing is recognised when that score is at\n"
    "least " +
    threshold +
    " and the winner's character is its own.  Both files are read as\n"
    "recognition reads them.\n"
    "\n"
    "The first line is \"recognised as their own character: N of M drawings (P %)\",\n"
    "P truncated.  Then: the drawings with no match, a table per character, the\n"
    "" +
    std::to_string(confusions_listed) +
    " most frequent confusions, the characters recognised least (teach them\n"
    "next), and the drawings that failed, with what Recognize answers for each.\n"
    "\n"
    "  --json        print the same as one JSON object.\n"
    "  --sheet OUT   also draw the drawings that failed into the PNG file OUT,\n"
    "                as the sheet draws records, each with its number in DRAWINGS.\n";

}  // namespace

extern const Command test_command{
    .name = "test",
    .usage = "test DRAWINGS [--json] [--sheet OUT] [FILE]",
    .summary = "how well the records recognise new drawings",
    .help = test_help.c_str(),
    .operands = 1,
    .options = test_options,
    .run = run_test,
};

}  // namespace glyvanta::dbtool
