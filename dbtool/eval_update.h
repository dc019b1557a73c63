// Leave-one-out again after a change to the database: only what changed is
// compared anew.  A record taught, removed or brought back is compared with
// every other one; every other record keeps its winner and its neighbourhood
// unless the change took them away or brought better ones.  The result is
// exactly evaluate()'s.
#pragma once

#include <optional>

#include "dbtool/eval.h"

namespace glyvanta::dbtool {

// The records of `after`'s evaluation, and its counts of answers, given
// `before` and its evaluation `was`; the left-out counts are the caller's.
// The records of `before` and `after` are matched by a common run at the
// start and one at the end; between them records were removed, taught or
// replaced.  Nothing when so much changed that evaluate() costs less.
std::optional<Evaluation> evaluate_again(const TemplatePlanes& before, const Evaluation& was,
                                         const TemplatePlanes& after);

}  // namespace glyvanta::dbtool
