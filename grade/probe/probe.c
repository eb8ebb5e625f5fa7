// Compiled and linked once, so that the grading kit knows the commands that compile and link a
// submission's files of this kind.
typedef int probe_kind;
