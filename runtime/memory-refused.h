// memory-refused.h: what runtime code does when the system, the node table or the runtime heap
// refuses memory the language asked for.
#pragma once

namespace qel {

// The reserve is given up (runtime/memory-reserve.h), a collection is asked for, which may take
// it again, and the catchable internal no-memory error is raised. Inside a collection, where the
// runtime itself cannot go on, the process ends with runtime error 94.
[[noreturn]] void raise_memory_refused();

}  // namespace qel
