#pragma once

namespace os {

// Memory the program frees is kept for what it does next (a page, a record set, a part
// of the viewer's), up to some 64 MB, rather than handed back to the system at once:
// memory taken from the system anew costs a page fault on each 4 KB, which on a virtual
// machine can be ten microseconds each. Blocks below 32 MB come from the heap for the
// same reason. Explicit trims (after a print, when the viewer goes) still give back all
// that is free. Called once at start-up, before any thread is made.
void KeepFreedMemory();

// While one lives (on any thread), memory freed is handed back to the system as it is
// freed, on every thread, for work that frees much of it on threads of its own (a print:
// the web engine's threads write its pieces, and the PDF joins run on threads of their
// own, begun and ended while it lives). The heap of a thread other than the main one
// keeps what is freed at its end up to the 64 MB kept, and malloc_trim does not reach
// that end: a print of the biggest page left some 90 MB so once the viewer had closed.
// They nest; once the last has gone, freed memory is kept again.
class GiveFreedMemoryBack
{
public:
    GiveFreedMemoryBack();
    ~GiveFreedMemoryBack();
    GiveFreedMemoryBack(const GiveFreedMemoryBack &) = delete;
    GiveFreedMemoryBack &operator=(const GiveFreedMemoryBack &) = delete;
};

} // namespace os
