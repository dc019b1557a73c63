// glyvanta-db stats: the records of each character.
#include <map>

#include "dbtool/commands.h"
#include "dbtool/database_reader.h"

namespace glyvanta::dbtool {

namespace {

int run_stats(const Invocation& call, std::ostream& out, std::ostream&) {
    std::map<unsigned char, std::uint64_t> per_character;
    Database database(call.file);
    const std::uint64_t count = database.count();
    database.read([&](std::uint64_t, const TemplateRecord& record) {
        ++per_character[static_cast<unsigned char>(record.character())];
        return true;
    });
    out << call.file << ": " << records_phrase(count);
    if (count == 0) {
        out << '\n';
        return status_ok;
    }
    out << " of " << per_character.size() << (per_character.size() == 1 ? " character\n" : " characters\n");
    out << "character  records\n";
    for (const auto& [character, records] : per_character)
        out << format("%-9s  %7llu\n", shown_character(static_cast<char>(character)).c_str(),
                      static_cast<unsigned long long>(records));
    return status_ok;
}

}  // namespace

extern const Command stats_command{
    .name = "stats",
    .usage = "stats [FILE]",
    .summary = "records per character",
    .help = "Counts the records of each character, in a table ordered by character.\n",
    .run = run_stats,
};

}  // namespace glyvanta::dbtool
