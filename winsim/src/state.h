// The simulated machine's state, shared by every area and guarded by one mutex.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "winsim/control.h"

namespace winsim::detail {

enum class PipeState {
  Listening,     // waits for a client; a fresh instance and one after ConnectNamedPipe
  Connected,     // a client is attached
  ClientClosed,  // the client went away; the server has not disconnected yet
  Disconnected,  // DisconnectNamedPipe ran; ConnectNamedPipe must listen again
};

// The messages of one direction of a pipe, read in parts as a message-mode ReadFile reads them.
class MessageQueue {
 public:
  bool empty() const { return messages_.empty(); }
  // Bytes written and not yet read: what counts against the pipe's buffer.
  std::size_t unread() const { return unread_; }
  void push(std::string message);
  // As much of the front message as fits `bufferSize`; moreData when some of it is left.
  PipeClient::ReadPart take(std::size_t bufferSize);
  void clear();

 private:
  std::deque<std::string> messages_;
  std::size_t offset_ = 0;  // bytes of the front message already read in parts
  std::size_t unread_ = 0;
};

// A client read that waits for data, as an overlapped ReadFile that returned ERROR_IO_PENDING.
struct ClientRead {
  bool pending = false;
  std::size_t bufferSize = 0;
  std::optional<PipeClient::ReadPart> result;  // what a write handed over
};

struct PipeInstance {
  PipeCreation creation;
  std::string key;  // the name in lower case: Windows ignores case in pipe names
  PipeState state = PipeState::Listening;
  bool serverClosed = false;  // CloseHandle on the server handle
  int client = -1;            // id of the attached client end
  MessageQueue toServer;
  MessageQueue toClient;
  ClientRead clientRead;  // only while toClient is empty: a read finds queued data at once
};

struct ClientEnd {
  int instance = -1;
  bool cut = false;  // the server disconnected it
};

enum class HandleKind { Pipe, Process };

struct HandleEntry {
  HandleKind kind;
  int pipe = -1;  // for a pipe handle: the instance id
  DWORD processId = 0;
  DWORD access = 0;
  std::string imagePath;  // a process keeps its path for its open handles
};

struct WindowEntry {
  HWND handle;
  Window window;
  DWORD threadId;
  bool exists = true;
};

struct Process {
  std::string imagePath;
  bool openable = true;
};

struct FaultArm {
  DWORD error;
  int times;
};

struct Machine {
  std::mutex mutex;
  std::condition_variable pipeChanged;  // wakes PipeClient::read

  // Pipes. Ids and handle values keep counting across reset(), so that a stale handle or
  // client from before a reset never aliases a new one.
  std::vector<PipeCreation> pipeCreations;
  std::map<int, PipeInstance> pipes;
  std::map<int, ClientEnd> clients;
  std::map<std::uintptr_t, HandleEntry> handles;

  // Desktop.
  std::vector<WindowEntry> windows;
  HWND foreground = nullptr;
  std::map<DWORD, Process> processes;

  // Cursor and input.
  RECT screen{0, 0, 1920, 1080};
  POINT cursor{0, 0};
  std::vector<SendInputCall> sendInputCalls;
  std::vector<KeybdEventCall> keybdEventCalls;
  std::vector<POINT> setCursorPosCalls;

  // Trace, sleep, faults.
  std::vector<std::string> calls;
  bool echoTrace = false;  // each traced call also written to standard output
  std::vector<SleepCall> sleepCalls;
  double sleepScale = 1.0;
  std::map<Call, std::deque<FaultArm>> faults;
  bool holdWriteFile = false;
  int heldWriteFiles = 0;                 // WriteFile calls waiting for the hold to end
  std::condition_variable writeFileHold;  // wakes them

  // Text.
  UINT oemCodePage = 437;

  // COM.
  std::map<std::thread::id, int> comInit;
  HWND uiaFocus = nullptr;
  bool uiaRegistered = true;
};

Machine& machine();

// A copy of one part of the state, taken under the lock.
template <class T>
T snapshot(T Machine::*member) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  return m.*member;
}

// The rest expect the machine's mutex to be held by the caller.
void trace(Machine& m, std::string line);
// Consumes one armed fault of that call; its error when one was armed.
std::optional<DWORD> takeFault(Machine& m, Call call);
std::uintptr_t newHandleValue();
std::string lowerAscii(std::string text);
WindowEntry* findWindow(Machine& m, HWND window);
void resetPipes(Machine& m);
// The server handle of that instance was closed.
void closePipeServer(Machine& m, int instance);
void resetCom(Machine& m);
// Closes the handle when it is an event's (events live apart from the machine); false otherwise.
// Takes no lock of the machine's.
bool closeEvent(HANDLE handle);

}  // namespace winsim::detail
