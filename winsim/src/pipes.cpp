#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "state.h"

namespace winsim::detail {
namespace {

// Ids keep counting across reset(): a client from before a reset finds nothing.
int nextPipeId = 1;
int nextClientId = 1;

// Windows takes a buffer size of 0 as the system's default.
constexpr std::size_t defaultBufferSize = 4096;

PipeInstance* serverOf(Machine& m, HANDLE pipe) {
  auto found = m.handles.find(reinterpret_cast<std::uintptr_t>(pipe));
  if (found == m.handles.end() || found->second.kind != HandleKind::Pipe) return nullptr;
  auto instance = m.pipes.find(found->second.pipe);
  return instance == m.pipes.end() ? nullptr : &instance->second;
}

// The server instance a ReadFile or WriteFile acts on; nullptr, with the last error set, when an
// armed fault or an unknown handle fails the call.
PipeInstance* ioTarget(Machine& m, HANDLE file, winsim::Call call, LPDWORD transferred) {
  if (transferred != nullptr) *transferred = 0;
  if (std::optional<DWORD> error = takeFault(m, call)) {
    SetLastError(*error);
    return nullptr;
  }
  PipeInstance* pipe = serverOf(m, file);
  if (pipe == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return pipe;
}

// The instance and client end are forgotten once neither side refers to them.
void dropIfUnused(Machine& m, int id) {
  auto found = m.pipes.find(id);
  if (found != m.pipes.end() && found->second.serverClosed && found->second.client < 0) {
    m.pipes.erase(found);
  }
}

// The instance of a client end, while the server has not cut it off.
PipeInstance* instanceOf(Machine& m, int client) {
  auto end = m.clients.find(client);
  if (end == m.clients.end() || end->second.cut) return nullptr;
  auto pipe = m.pipes.find(end->second.instance);
  return pipe == m.pipes.end() ? nullptr : &pipe->second;
}

// Drops a pending client read; its reader wakes to find nothing.
void cancelClientRead(PipeInstance& pipe) { pipe.clientRead = ClientRead{}; }

// A server's write as calls() shows it: its pipe, its byte count and its first bytes.
void traceWrite(Machine& m, const PipeInstance& pipe, LPCVOID buffer, DWORD size) {
  constexpr std::size_t shown = 5;
  std::string line = "WriteFile(" + pipe.creation.name + "," + std::to_string(size) + ",";
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  for (std::size_t i = 0; bytes != nullptr && i < std::min<std::size_t>(size, shown); ++i) {
    if (bytes[i] >= 0x20 && bytes[i] < 0x7F) {
      line += static_cast<char>(bytes[i]);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(bytes[i]));
      line += escaped;
    }
  }
  trace(m, line + ")");
}

}  // namespace

void MessageQueue::push(std::string message) {
  unread_ += message.size();
  messages_.push_back(std::move(message));
}

PipeClient::ReadPart MessageQueue::take(std::size_t bufferSize) {
  const std::string& message = messages_.front();
  std::size_t left = message.size() - offset_;
  std::size_t count = std::min(left, bufferSize);
  PipeClient::ReadPart part{message.substr(offset_, count), count < left};
  unread_ -= count;
  if (part.moreData) {
    offset_ += count;
  } else {
    messages_.pop_front();
    offset_ = 0;
  }
  return part;
}

void MessageQueue::clear() {
  messages_.clear();
  offset_ = 0;
  unread_ = 0;
}

void resetPipes(Machine& m) {
  m.pipeCreations.clear();
  m.pipes.clear();
  m.clients.clear();
  m.pipeChanged.notify_all();
}

void closePipeServer(Machine& m, int instance) {
  auto found = m.pipes.find(instance);
  if (found == m.pipes.end()) return;
  PipeInstance& pipe = found->second;
  pipe.serverClosed = true;
  pipe.toServer.clear();
  cancelClientRead(pipe);
  // A connected client may still read what was written to it; the instance goes with it.
  m.pipeChanged.notify_all();
  dropIfUnused(m, instance);
}

}  // namespace winsim::detail

using namespace winsim::detail;

HANDLE WINAPI CreateNamedPipeA(LPCSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances,
                               DWORD outBufferSize, DWORD inBufferSize, DWORD defaultTimeOut,
                               LPSECURITY_ATTRIBUTES securityAttributes) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  winsim::PipeCreation creation{name != nullptr ? name : "",
                                openMode,
                                pipeMode,
                                maxInstances,
                                outBufferSize,
                                inBufferSize,
                                defaultTimeOut,
                                securityAttributes != nullptr};
  m.pipeCreations.push_back(creation);
  if (std::optional<DWORD> error = takeFault(m, winsim::Call::CreateNamedPipeA)) {
    SetLastError(*error);
    return INVALID_HANDLE_VALUE;
  }
  if (name == nullptr || maxInstances == 0 || maxInstances > PIPE_UNLIMITED_INSTANCES) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string key = lowerAscii(creation.name);
  // The first instance of a name sets how many instances it may have.
  DWORD existing = 0;
  DWORD limit = PIPE_UNLIMITED_INSTANCES;
  for (const auto& [id, pipe] : m.pipes) {
    if (pipe.serverClosed || pipe.key != key) continue;
    if (existing == 0) limit = pipe.creation.maxInstances;
    ++existing;
  }
  if (existing > 0 && limit != PIPE_UNLIMITED_INSTANCES && existing >= limit) {
    SetLastError(ERROR_PIPE_BUSY);
    return INVALID_HANDLE_VALUE;
  }
  int id = nextPipeId++;
  PipeInstance& pipe = m.pipes[id];
  pipe.creation = std::move(creation);
  pipe.key = std::move(key);
  std::uintptr_t value = newHandleValue();
  m.handles[value] = HandleEntry{HandleKind::Pipe, id, 0, 0, {}};
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<HANDLE>(value);
}

BOOL WINAPI ConnectNamedPipe(HANDLE pipeHandle, LPOVERLAPPED) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  if (std::optional<DWORD> error = takeFault(m, winsim::Call::ConnectNamedPipe)) {
    SetLastError(*error);
    return FALSE;
  }
  PipeInstance* pipe = serverOf(m, pipeHandle);
  if (pipe == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A non-blocking pipe answers at once with its state.
  switch (pipe->state) {
    case PipeState::Disconnected:
      pipe->state = PipeState::Listening;
      SetLastError(ERROR_PIPE_LISTENING);
      break;
    case PipeState::Listening:
      SetLastError(ERROR_PIPE_LISTENING);
      break;
    case PipeState::Connected:
      SetLastError(ERROR_PIPE_CONNECTED);
      break;
    case PipeState::ClientClosed:
      SetLastError(ERROR_NO_DATA);
      break;
  }
  return FALSE;
}

BOOL WINAPI DisconnectNamedPipe(HANDLE pipeHandle) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  PipeInstance* pipe = serverOf(m, pipeHandle);
  if (pipe == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // An instance that has had no client since it listened stays listening (as under Wine).
  if (pipe->state == PipeState::Disconnected || pipe->state == PipeState::Listening) {
    SetLastError(pipe->state == PipeState::Listening ? ERROR_PIPE_LISTENING
                                                     : ERROR_PIPE_NOT_CONNECTED);
    return FALSE;
  }
  // Unread data of both directions is discarded; the client end stays open but cut off.
  if (pipe->client >= 0) m.clients[pipe->client].cut = true;
  pipe->client = -1;
  pipe->toServer.clear();
  pipe->toClient.clear();
  cancelClientRead(*pipe);
  pipe->state = PipeState::Disconnected;
  m.pipeChanged.notify_all();
  return TRUE;
}

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
                     LPOVERLAPPED) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  PipeInstance* pipe = ioTarget(m, file, winsim::Call::ReadFile, bytesRead);
  if (pipe == nullptr) return FALSE;
  if (pipe->state == PipeState::Listening || pipe->state == PipeState::Disconnected) {
    SetLastError(pipe->state == PipeState::Listening ? ERROR_PIPE_LISTENING
                                                     : ERROR_PIPE_NOT_CONNECTED);
    return FALSE;
  }
  // What the client wrote before it closed can still be read.
  if (pipe->toServer.empty()) {
    SetLastError(pipe->state == PipeState::Connected ? ERROR_NO_DATA : ERROR_BROKEN_PIPE);
    return FALSE;
  }
  if (buffer == nullptr && bytesToRead > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  winsim::PipeClient::ReadPart part = pipe->toServer.take(bytesToRead);
  if (!part.bytes.empty()) std::memcpy(buffer, part.bytes.data(), part.bytes.size());
  if (bytesRead != nullptr) *bytesRead = static_cast<DWORD>(part.bytes.size());
  if (part.moreData) {
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  // A call that succeeds leaves the last error as it was.
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                      LPOVERLAPPED) {
  Machine& m = machine();
  std::unique_lock lock(m.mutex);
  if (m.holdWriteFile) {
    // Held before it does anything; the wait lets go of the lock, so the rest of the machine
    // goes on.
    ++m.heldWriteFiles;
    m.writeFileHold.wait(lock, [&] { return !m.holdWriteFile; });
    --m.heldWriteFiles;
  }
  if (PipeInstance* target = serverOf(m, file)) traceWrite(m, *target, buffer, bytesToWrite);
  PipeInstance* pipe = ioTarget(m, file, winsim::Call::WriteFile, bytesWritten);
  if (pipe == nullptr) return FALSE;
  switch (pipe->state) {
    case PipeState::Listening:
      SetLastError(ERROR_PIPE_LISTENING);
      return FALSE;
    case PipeState::Disconnected:
      SetLastError(ERROR_PIPE_NOT_CONNECTED);
      return FALSE;
    case PipeState::ClientClosed:
      SetLastError(ERROR_NO_DATA);
      return FALSE;
    case PipeState::Connected:
      break;
  }
  if (buffer == nullptr && bytesToWrite > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::size_t capacity =
      pipe->creation.outBufferSize != 0 ? pipe->creation.outBufferSize : defaultBufferSize;
  std::string_view message(static_cast<const char*>(buffer), bytesToWrite);
  std::size_t free = capacity - pipe->toClient.unread();
  // A call that succeeds leaves the last error as it was.
  if (pipe->clientRead.pending && !pipe->clientRead.result) {
    // The waiting read takes what fits its buffer; the rest is queued if it fits the free
    // buffer, and otherwise lost, the count telling only what the read got.
    std::size_t direct = std::min<std::size_t>(bytesToWrite, pipe->clientRead.bufferSize);
    std::string_view rest = message.substr(direct);
    pipe->clientRead.result =
        winsim::PipeClient::ReadPart{std::string(message.substr(0, direct)), !rest.empty()};
    bool restTaken = rest.size() <= free;
    if (!rest.empty() && restTaken) pipe->toClient.push(std::string(rest));
    if (bytesWritten != nullptr) {
      *bytesWritten = static_cast<DWORD>(restTaken ? bytesToWrite : direct);
    }
    m.pipeChanged.notify_all();
    return TRUE;
  }
  // A non-blocking write that does not fit succeeds having written nothing.
  if (bytesToWrite > free) return TRUE;
  pipe->toClient.push(std::string(message));
  if (bytesWritten != nullptr) *bytesWritten = bytesToWrite;
  m.pipeChanged.notify_all();
  return TRUE;
}

namespace winsim {

std::vector<PipeCreation> pipeCreations() { return detail::snapshot(&Machine::pipeCreations); }

void holdWriteFile(bool hold) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  m.holdWriteFile = hold;
  if (!hold) m.writeFileHold.notify_all();
}

int heldWriteFiles() { return detail::snapshot(&Machine::heldWriteFiles); }

std::optional<PipeClient> PipeClient::connect(const std::string& name) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  std::string key = lowerAscii(name);
  for (auto& [id, pipe] : m.pipes) {
    if (pipe.serverClosed || pipe.key != key || pipe.state != PipeState::Listening) continue;
    int client = nextClientId++;
    m.clients[client] = ClientEnd{id, false};
    pipe.client = client;
    pipe.state = PipeState::Connected;
    return PipeClient(client);
  }
  return std::nullopt;
}

PipeClient::PipeClient(int id) : id_(id) {}

PipeClient::PipeClient(PipeClient&& other) noexcept
    : id_(std::exchange(other.id_, -1)), partial_(std::move(other.partial_)) {}

PipeClient& PipeClient::operator=(PipeClient&& other) noexcept {
  if (this != &other) {
    close();
    id_ = std::exchange(other.id_, -1);
    partial_ = std::move(other.partial_);
  }
  return *this;
}

PipeClient::~PipeClient() { close(); }

bool PipeClient::write(std::string_view message) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  PipeInstance* pipe = instanceOf(m, id_);
  if (pipe == nullptr || pipe->serverClosed) return false;
  pipe->toServer.push(std::string(message));
  return true;
}

std::optional<std::string> PipeClient::read(std::chrono::milliseconds timeout,
                                            std::size_t bufferSize) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    beginRead(bufferSize);
    std::optional<ReadPart> part = endRead(std::max(left, std::chrono::milliseconds(0)));
    if (!part) return std::nullopt;
    partial_ += part->bytes;
    if (!part->moreData) return std::exchange(partial_, std::string());
  }
}

void PipeClient::beginRead(std::size_t bufferSize) {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  PipeInstance* pipe = instanceOf(m, id_);
  if (pipe == nullptr || (pipe->serverClosed && pipe->toClient.empty())) return;
  pipe->clientRead = ClientRead{true, bufferSize, std::nullopt};
  if (!pipe->toClient.empty()) pipe->clientRead.result = pipe->toClient.take(bufferSize);
}

std::optional<PipeClient::ReadPart> PipeClient::endRead(std::chrono::milliseconds timeout) {
  Machine& m = machine();
  std::unique_lock lock(m.mutex);
  m.pipeChanged.wait_for(lock, timeout, [&] {
    PipeInstance* pipe = instanceOf(m, id_);
    return pipe == nullptr || !pipe->clientRead.pending || pipe->clientRead.result ||
           pipe->serverClosed;
  });
  PipeInstance* pipe = instanceOf(m, id_);
  if (pipe == nullptr) return std::nullopt;
  std::optional<ReadPart> part = std::move(pipe->clientRead.result);
  cancelClientRead(*pipe);
  return part;
}

void PipeClient::close() {
  if (id_ < 0) return;
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  auto client = m.clients.find(id_);
  id_ = -1;
  if (client == m.clients.end()) return;
  int instanceId = client->second.instance;
  bool cut = client->second.cut;
  m.clients.erase(client);
  if (cut) return;
  auto pipe = m.pipes.find(instanceId);
  if (pipe == m.pipes.end()) return;
  pipe->second.client = -1;
  pipe->second.toClient.clear();
  cancelClientRead(pipe->second);
  if (pipe->second.state == PipeState::Connected) pipe->second.state = PipeState::ClientClosed;
  dropIfUnused(m, instanceId);
}

bool PipeClient::connected() const {
  Machine& m = machine();
  std::lock_guard guard(m.mutex);
  PipeInstance* pipe = instanceOf(m, id_);
  return pipe != nullptr && !pipe->serverClosed;
}

}  // namespace winsim
