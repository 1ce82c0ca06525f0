#include "shutdown.h"

#include <cstdlib>

#include "event_pipe.h"
#include "logging.h"

void disconnectPipes() {
  logLine("Force closed received, shutting down the service");
  DisconnectNamedPipe(commandPipe);
  DisconnectNamedPipe(eventPipe);
}

void forceClose() {
  disconnectPipes();
  // Every log line is flushed already; _Exit skips what exit would tear down.
  std::_Exit(0);
}
