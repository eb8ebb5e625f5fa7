#pragma once

// Included first in the grading kit's routine table: every routine becomes a weak reference, so
// that a submission that leaves one out still links, and that routine's address is null: it was
// not submitted, and nothing of the project's stands in for it.

#define GRADE_WEAK_PRAGMA(text) _Pragma(#text)
#define ROUTINE(name, ...) GRADE_WEAK_PRAGMA(weak name)
#include "routine_list.def"
#undef ROUTINE
#undef GRADE_WEAK_PRAGMA
