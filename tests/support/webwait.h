#pragma once

namespace ovix::test {

// How long a test waits for the web engine to load, lay out, print or save a page: an outer
// bound against a hang, nothing more. The engine's own processes run beside the test's, and on
// a busy machine one page may take them a minute or two; a bound near that fails tests that do
// nothing wrong. CTest's bound for a test (cmake/Ovixian.cmake) lies well past it.
inline constexpr int WebEngineWaitMs = 300'000;

} // namespace ovix::test
