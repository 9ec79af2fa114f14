#pragma once

// Freed memory given back to the system. The allocator keeps what the program freed for its
// next requests, and after work whose size grows with the data (a long conversation read,
// parsed and laid out again) what it keeps grows with it: the resident size climbs while
// the live objects stay few. `devolver` asks for one pass that returns the free pages of
// every heap, run off the calling thread; asks made while a pass waits or runs share it.

namespace memoria_livre {

// Called once at start, before the program allocates much. Blocks of 64 KB and more get
// pages of their own, given back when freed. The allocator's default moves that limit up to
// the largest block freed so far (up to 32 MB), and then the transient lists and texts of a
// long conversation, read again after each answer, land in the heap among objects that live
// on, and the heap grows with every answer while the live objects hardly do.
void fixarLimiarDoMapeamento();

void devolver();
// Passes that ran to the end since the program started.
int passesFeitos();

} // namespace memoria_livre
