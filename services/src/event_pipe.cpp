#include "event_pipe.h"

HANDLE commandPipe = nullptr;
HANDLE eventPipe = nullptr;

namespace {

// Each connect record serves exactly one connect call.
OVERLAPPED commandConnect{};
OVERLAPPED eventConnect{};

HANDLE createPipe(LPCSTR name) {
  return CreateNamedPipeA(name,
                          PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,  // 0x40000003
                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_NOWAIT |
                              PIPE_REJECT_REMOTE_CLIENTS,  // 0xF: the peer is a local program
                          PIPE_UNLIMITED_INSTANCES,        // 255
                          16384,                           // output buffer
                          16384,                           // input buffer
                          0,                               // the platform's default time-out
                          nullptr);                        // default security
}

}  // namespace

void createPipes() {
  // A pipe that cannot be created leaves an invalid handle: reads fail, messages are lost.
  commandPipe = createPipe("\\\\.\\pipe\\LSWrite");
  eventPipe = createPipe("\\\\.\\pipe\\Larkspindle");
}

// Non-blocking pipes: the call returns at once, whether the peer comes before or after it.
void connectCommandPipe() { ConnectNamedPipe(commandPipe, &commandConnect); }

void connectEventPipe() { ConnectNamedPipe(eventPipe, &eventConnect); }
