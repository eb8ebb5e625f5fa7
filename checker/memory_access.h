#pragma once

// Whether the instruction that faulted on memory read it or wrote it, as the processor or the
// instruction itself tells; unknown where neither does.
enum class memory_access { unknown, read, write };
