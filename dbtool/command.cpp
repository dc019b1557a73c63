// The helpers that the commands of glyvanta-db share.
#include "dbtool/command.h"

#include <cerrno>
#include <cstring>

#include "recog/recog.h"

namespace glyvanta::dbtool {

void check_output(std::ostream& out) {
    if (!out) throw OutputFailure{errno};
}

std::string Invocation::value(const std::string& option) const {
    const auto given = options.find(option);
    return given == options.end() ? std::string() : given->second;
}

std::string system_error(const std::string& file) { return system_error(file, errno); }

std::string system_error(const std::string& file, int error) { return file + ": " + std::strerror(error); }

std::string json_string(const std::string& text) {
    std::string json = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            json += std::string("\\") + c;
        else if (byte < 0x20 || byte >= 0x7F)
            json += format("\\u%04x", byte);  // bytes as Latin-1
        else
            json += c;
    }
    return json + "\"";
}

std::string shown_character(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F) return std::string(1, c);
    return format("0x%02X", byte);
}

std::string numbers_and_ranges(const std::vector<std::uint32_t>& numbers) {
    std::string text;
    for (std::size_t k = 0; k < numbers.size();) {
        std::size_t end = k;
        while (end + 1 < numbers.size() && numbers[end + 1] == numbers[end] + 1) ++end;
        if (!text.empty()) text += ' ';
        text += std::to_string(numbers[k]);
        if (end > k) text += '-' + std::to_string(numbers[end]);
        k = end + 1;
    }
    return text;
}

std::string records_phrase(std::uint64_t n) { return n == 1 ? "1 record" : std::to_string(n) + " records"; }

std::int16_t cell_colour(char cell) {
    if (cell == '1') return ink_colour;
    if (cell == '0') return area_colour;
    if (cell == 0) return 15;
    return message_colour;
}

}  // namespace glyvanta::dbtool
