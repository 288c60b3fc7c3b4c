#pragma once

namespace platform {

// Gives the memory that freed blocks leave in the allocator's pools back to the system. Each
// thread of Qt's pool allocates from a pool of its own, which keeps what a large piece of work
// let go for as long as the program runs unless it is given back.
void giveBackFreedMemory();

}  // namespace platform
