// The main thread's life after start-up: read a command, handle it, read again.
#pragma once

// One read of the command pipe and the handling of what it read. True when a message was read
// (handled or discarded), false when the read found none.
bool commandLoopStep();

// For ever: a step, and 10 ms of sleep after a step that read nothing.
[[noreturn]] void runCommandLoop();
