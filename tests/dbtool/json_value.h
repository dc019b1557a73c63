// A small, strict JSON reader for the tests of glyvanta-db's --json output:
// the text parses as one value, or parse_json says where it does not.
#pragma once

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace glyvanta::test_support {

// kind tells which field below was filled; the others keep their defaults, so a string's number is
// 0 and its array is empty.
struct JsonValue {
    enum class Kind { null, boolean, number, string, array, object } kind = Kind::null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> array;
    std::map<std::string, JsonValue> object;

    // Unlike the map's own operator[], this adds nothing: a missing key, or a value that is no
    // object, throws std::runtime_error.
    const JsonValue& operator[](const std::string& key) const {
        const auto found = object.find(key);
        if (kind != Kind::object || found == object.end()) throw std::runtime_error("no member " + key);
        return found->second;
    }
    // A value that is no array holds an empty one, so at() throws std::out_of_range for it as for
    // an index past the end.
    const JsonValue& operator[](std::size_t k) const { return array.at(k); }
};

class JsonParser {
public:
    // Keeps a reference, so the text must outlive the parser.
    explicit JsonParser(const std::string& text) : text_(text) {}

    // parse() stops behind the first value, and only white space may follow it: "1 2" fails at
    // offset 2.
    JsonValue parse_whole() {
        JsonValue value = parse();
        skip_space();
        if (at_ != text_.size()) fail("text after the value");
        return value;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error(what + " at offset " + std::to_string(at_));
    }
    void skip_space() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    // Moves at_ only on a match, and skips no white space first: the callers do that. At the end
    // of the text compare sees an empty rest, and the answer is false.
    bool take(const std::string& word) {
        if (text_.compare(at_, word.size(), word) != 0) return false;
        at_ += word.size();
        return true;
    }
    void expect(char c) {
        skip_space();
        if (at_ >= text_.size() || text_[at_] != c) fail(std::string("expected ") + c);
        ++at_;
    }

    // Chooses by the first character behind white space and calls itself for members and elements,
    // so deep nesting uses stack; on return at_ stands just behind the value.
    JsonValue parse() {
        skip_space();
        if (at_ >= text_.size()) fail("expected a value");
        // Null from the start, so the null branch has only to step over its word.
        JsonValue value;
        const char c = text_[at_];
        if (c == '{') {
            value.kind = JsonValue::Kind::object;
            ++at_;
            skip_space();
            if (take("}")) return value;
            do {
                skip_space();
                const std::string key = parse_string();
                expect(':');
                // A key that comes twice keeps its last value.
                value.object[key] = parse();
                skip_space();
            } while (take(","));
            expect('}');
        } else if (c == '[') {
            value.kind = JsonValue::Kind::array;
            ++at_;
            skip_space();
            if (take("]")) return value;
            // Behind a comma another value must come: in "[1,]" parse() meets the ] and fails.
            do value.array.push_back(parse());
            while ((skip_space(), take(",")));
            expect(']');
        } else if (c == '"') {
            value.kind = JsonValue::Kind::string;
            value.string = parse_string();
        } else if (take("null")) {
        } else if (take("true") || take("false")) {
            value.kind = JsonValue::Kind::boolean;
            // "true" ends in "ue" and "false" in "se", so the letter before the last tells which
            // was taken.
            value.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
        } else {
            value.kind = JsonValue::Kind::number;
            const char* start = text_.c_str() + at_;
            char* end = nullptr;
            value.number = std::strtod(start, &end);
            // strtod alone would also take "nan", ".5" or "+1"; the test of the first character
            // turns them away.
            if (end == start || !(c == '-' || std::isdigit(static_cast<unsigned char>(c)))) fail("expected a value");
            at_ += static_cast<std::size_t>(end - start);
        }
        return value;
    }

    // A string, its \uXXXX escapes below 0x100 kept as one byte each.
    std::string parse_string() {
        if (at_ >= text_.size() || text_[at_] != '"') fail("expected a string");
        ++at_;
        std::string s;
        for (;;) {
            if (at_ >= text_.size()) fail("unterminated string");
            const char c = text_[at_++];
            if (c == '"') return s;
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // fail here.
            if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
            if (c != '\\') {
                s += c;
                continue;
            }
            if (at_ >= text_.size()) fail("unterminated escape");
            const char e = text_[at_++];
            if (e == 'u') {
                if (at_ + 4 > text_.size()) fail("short \\u escape");
                const long code = std::strtol(text_.substr(at_, 4).c_str(), nullptr, 16);
                at_ += 4;
                if (code > 0xFF) fail("\\u escape beyond one byte");
                s += static_cast<char>(code);
            } else if (e == '"' || e == '\\' || e == '/') {
                s += e;
            } else if (e == 'n') {
                s += '\n';
            } else if (e == 't') {
                s += '\t';
            } else {
                fail("unknown escape");
            }
        }
    }

    const std::string& text_;
    std::size_t at_ = 0;
};

inline JsonValue parse_json(const std::string& text) { return JsonParser(text).parse_whole(); }

}  // namespace glyvanta::test_support
