#include "platform/system/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void giveBackFreedMemory() {
#if defined(__GLIBC__)
    // Every pool of the allocator, whichever thread it serves.
    malloc_trim(0);
#endif
}

}  // namespace platform
