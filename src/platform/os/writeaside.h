#pragma once

#include <functional>
#include <future>

namespace os {

// Runs a write on the program's writing thread, one that lives as long as the process,
// the writes one after another in the order given; the future tells when it has ended and
// whether it went. Starting a thread for each write cost the caller about as long as a
// write of a few hundred kilobytes. A child forked from the program has no such thread:
// the write runs at once, on the caller's thread.
std::future<bool> writeAside(std::function<bool()> write);

} // namespace os
