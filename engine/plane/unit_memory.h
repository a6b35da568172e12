#pragma once
// Memory for plane units. A unit is large (about 160 KB) and units are made
// by the hundred as the water spreads: each allocated on its own is mapped
// afresh, and its first touch costs a page fault for every 4 KB, which on a
// virtual machine costs more than computing the unit's step. Units are
// carved instead from 2 MB-aligned blocks the kernel may back with huge
// pages, and a removed unit's place serves the next one.
#include <cstddef>

namespace PlaneTwo {

// Room for one object of `size` bytes aligned to `align` (at most 64). All
// requests of one process must be of the same size.
void *AllocateUnitMemory(size_t size, size_t align);
void FreeUnitMemory(void *p);

} // namespace PlaneTwo
