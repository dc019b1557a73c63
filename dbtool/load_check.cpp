// The check before a load: what would make the loaded file lose records, then
// the findings of glyvanta-db check.
#include "dbtool/load_check.h"

#include "recog/database.h"
#include "dbtool/command.h"
#include "dbtool/database_check.h"

namespace glyvanta::dbtool {

namespace {

// The offset of the first byte that hides what stands behind it, from
// recognition and from every record taught later: 0x1A ends the data, 0xFF
// ends the count of records.  -1 when there is none.
bool first_hiding_byte(std::FILE* stream, std::int64_t& offset, unsigned char& byte) {
    offset = -1;
    if (std::fseek(stream, 0, SEEK_SET) != 0) return false;
    unsigned char chunk[32 * 1024];
    std::int64_t at = 0;
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, stream);
        for (std::size_t k = 0; k < got; ++k)
            if (chunk[k] == end_of_text || chunk[k] == count_end) {
                offset = at + static_cast<std::int64_t>(k);
                byte = chunk[k];
                return true;
            }
        at += static_cast<std::int64_t>(got);
        if (got < sizeof chunk) return !std::ferror(stream);
    }
}

void refuse(LoadCheck& result, std::string reason) {
    result.verdict = LoadCheck::Verdict::refuse;
    result.reason = std::move(reason);
}

}  // namespace

bool check_before_loading(std::FILE* stream, LoadCheck& result) {
    result = LoadCheck{};
    std::int64_t hiding = -1;
    unsigned char byte = 0;
    if (!first_hiding_byte(stream, hiding, byte)) return false;
    // Refused at once: the check's findings of such a file would only take time.
    if (hiding >= 0) {
        refuse(result, "it holds the byte " + describe_byte(byte) + " at offset " + std::to_string(hiding) +
                           ", which would hide from recognition every record behind it, also every one taught later");
        return true;
    }
    if (std::fseek(stream, 0, SEEK_SET) != 0) return false;
    DatabaseCheck check;
    const bool read = check_database(stream, check, [&](const DatabaseFinding& finding) {
        if (result.first_findings.size() < shown_findings)
            result.first_findings.push_back("offset " + std::to_string(finding.offset) + ": " + finding.text);
    });
    if (!read) return false;
    result.records = check.records;
    result.whole = check.whole;
    result.findings = check.findings;
    if (check.whole == 0) {
        const std::string records = std::to_string(check.records);
        refuse(result, "it holds no whole template record" + (check.records == 0 ? std::string()
                                                              : check.records == 1
                                                                  ? ": 1 record, not whole"
                                                                  : ": " + records + " records, none of them whole"));
        result.first_findings.clear();
    } else if (check.findings > 0) {
        result.verdict = LoadCheck::Verdict::confirm;
    }
    return true;
}

std::string load_check_json(const LoadCheck& check) {
    const char* verdicts[] = {"fine", "confirm", "refuse"};
    std::string json = "{\"verdict\":" + json_string(verdicts[static_cast<int>(check.verdict)]) +
                       ",\"reason\":" + json_string(check.reason) + ",\"records\":" + std::to_string(check.records) +
                       ",\"whole\":" + std::to_string(check.whole) + ",\"findings\":" + std::to_string(check.findings) +
                       ",\"first\":[";
    for (std::size_t k = 0; k < check.first_findings.size(); ++k)
        json += (k ? "," : "") + json_string(check.first_findings[k]);
    return json + "]}";
}

}  // namespace glyvanta::dbtool
