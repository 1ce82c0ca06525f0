// LarkspindleServices: the desktop services behind the two named pipes.
#include <thread>

#include "audio_services.h"
#include "command_loop.h"
#include "event_pipe.h"
#include "foreground_watcher.h"

int main() {
  createPipes();
  startEventWriter();
  // Never joined: the command loop does not return, and "forceClose" ends the process at once.
  std::thread foregroundWatcher(watchForegroundApplication);
  std::thread commandConnector(connectCommandPipe);
  std::thread eventConnector(connectEventPipe);
  audioServices.setupServices(eventPipe);
  runCommandLoop();
}
