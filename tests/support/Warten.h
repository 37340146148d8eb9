#pragma once
// How long a test waits at most for another program, a window or an event. The cap only keeps a hung
// test from running for ever: a loaded machine with two cores stays far below it, and no test rests on a
// shorter limit of its own.

#include <QElapsedTimer>

namespace testsupport {

constexpr int kWarteGrenzeMs = 10 * 60 * 1000;

} // namespace testsupport
