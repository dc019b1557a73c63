// The suspects, from each record's neighbourhood (dbtool/eval.h): a function
// of the nearest scores alone, so that a caller that keeps them up to date
// after a teach or a remove can run it again at no cost.
#include "dbtool/mislabelled.h"

#include "recog/recog.h"

namespace glyvanta::dbtool {

bool is_suspect(const Neighbourhood& near) {
    if (near.own_records < suspect_fellows || near.others.back() <= near.own) return false;
    return match_percentage(near.others.front()) - match_percentage(near.own) >= suspect_margin;
}

std::vector<std::uint32_t> suspects(const std::vector<Neighbourhood>& near) {
    std::vector<std::uint32_t> numbers;
    for (std::size_t k = 0; k < near.size(); ++k)
        if (is_suspect(near[k])) numbers.push_back(static_cast<std::uint32_t>(k + 1));
    return numbers;
}

}  // namespace glyvanta::dbtool
