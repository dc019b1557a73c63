// The page's check before a load, with the code of glyvanta-db check.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbtool/load_check.h"
#include "hosts/web/bytes_stream.h"
#include "hosts/web/tool_exports.h"

extern "C" char* glyvanta_check_load(const unsigned char* bytes, std::size_t length) {
    using glyvanta::dbtool::LoadCheck;
    LoadCheck check;
    std::FILE* stream = glyvanta::web::bytes_stream(bytes, length);
    if (!stream || !glyvanta::dbtool::check_before_loading(stream, check)) {
        check = LoadCheck{};
        check.verdict = LoadCheck::Verdict::refuse;
        check.reason = std::string("it could not be read: ") + std::strerror(errno);
    }
    if (stream) std::fclose(stream);
    const std::string json = glyvanta::dbtool::load_check_json(check);
    char* text = static_cast<char*>(std::malloc(json.size() + 1));
    if (text) std::memcpy(text, json.c_str(), json.size() + 1);
    return text;
}
