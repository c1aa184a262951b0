#pragma once

namespace ovix::test {

// How long a test waits for a process it starts (one of the project's own tools, the test
// SMTP server) to start, answer or end: an outer bound against a hang, nothing more. On a
// busy machine whose disk others keep syncing, an interpreter's start alone, reading its
// modules, has taken over 20 s. CTest's bound for a test (cmake/Ovixian.cmake) lies past it.
inline constexpr int ProcessWaitMs = 300'000;

} // namespace ovix::test
