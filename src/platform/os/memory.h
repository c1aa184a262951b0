#pragma once

namespace os {

// Memory the program frees is kept for what it does next (a page, a record set, a part
// of the viewer's), up to some 64 MB, rather than handed back to the system at once:
// memory taken from the system anew costs a page fault on each 4 KB, which on a virtual
// machine can be ten microseconds each. Blocks below 32 MB come from the heap for the
// same reason. Explicit trims (after a print, when the viewer goes) still give back all
// that is free. Called once at start-up, before any thread is made.
void KeepFreedMemory();

} // namespace os
