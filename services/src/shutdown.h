// The orderly end of the process on the peer's "forceClose".
#pragma once

// Logs the shutdown line and disconnects the command pipe, then the event pipe.
void disconnectPipes();

// disconnectPipes, then ends the process with exit code 0 at once: no thread is waited for and
// no static destructor runs, since the watcher thread and notification threads may still use
// what they would destroy.
[[noreturn]] void forceClose();
