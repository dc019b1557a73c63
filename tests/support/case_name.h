// The name of a parameterised case, taken from its `name` field (or its
// `what`), for the last argument of INSTANTIATE_TEST_SUITE_P:
// test_support::CaseName().  A name that is already one word of letters,
// digits and underscores stands as it is; one written as words ("help,
// face's left column") becomes one word of capitalised parts
// (HelpFacesLeftColumn), as a test's name must be.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace glyvanta::test_support {

inline std::string identifier(std::string_view words) {
    bool one_word = !words.empty();
    for (char c : words) one_word = one_word && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (one_word) return std::string(words);
    // Letters and digits, each word starting with a capital; an apostrophe
    // joins, anything else separates.
    std::string out;
    bool word_start = true;
    for (char c : words) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) {
            out += word_start ? static_cast<char>(std::toupper(u)) : c;
            word_start = false;
        } else if (c != '\'') {
            word_start = true;
        }
    }
    return out;
}

struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& case_info) const {
        if constexpr (requires { case_info.param.name; })
            return identifier(case_info.param.name);
        else
            return identifier(case_info.param.what);
    }
};

}  // namespace glyvanta::test_support
