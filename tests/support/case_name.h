// The name of a parameterised case, taken from its `name` field, for the
// last argument of INSTANTIATE_TEST_SUITE_P: test_support::CaseName().
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace glyvanta::test_support {

struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& case_info) const {
        return std::string(case_info.param.name);
    }
};

}  // namespace glyvanta::test_support
