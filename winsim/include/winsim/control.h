// The test control API of the simulated platform: set up the machine, play the peer, inject
// faults, and read back what our code asked of the platform.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "winsim/win32.h"

namespace winsim {

// Back to an empty machine: no pipes, windows or processes, no foreground window, the cursor at
// (0,0) on a 1920x1080 screen, COM counts zero, nothing recorded, no fault armed or write held,
// real sleeps; no audio endpoints or callbacks (a notification under way is waited for), the
// media platform not started and no media waits. Events (CreateEventA) are left as they are.
void reset();

// ---- Named pipes ------------------------------------------------------------------------------

// The arguments of one CreateNamedPipeA call, in call order.
struct PipeCreation {
  std::string name;
  DWORD openMode;
  DWORD pipeMode;
  DWORD maxInstances;
  DWORD outBufferSize;
  DWORD inBufferSize;
  DWORD defaultTimeOut;
  bool securityAttributes;  // whether a SECURITY_ATTRIBUTES pointer was passed
};
std::vector<PipeCreation> pipeCreations();

// The peer's end of a pipe instance that our code created. Messages keep their boundaries; a
// zero-byte write is a message of its own. The server's writes behave as they do under Wine on a
// non-blocking message pipe: a message that fits the free part of the output buffer is queued
// whole; a longer one is refused whole (TRUE, 0 bytes written) unless a read is pending (see
// beginRead). Move-only; the destructor closes.
class PipeClient {
 public:
  // Opens the client end of the pipe of that name. Fails (nullopt) when no instance exists or its
  // one instance already has a client, as CreateFile does with ERROR_FILE_NOT_FOUND/PIPE_BUSY.
  // An instance after DisconnectNamedPipe takes a client again only once ConnectNamedPipe has
  // run on it; names are compared without case.
  static std::optional<PipeClient> connect(const std::string& name);

  PipeClient(PipeClient&& other) noexcept;
  PipeClient& operator=(PipeClient&& other) noexcept;
  PipeClient(const PipeClient&) = delete;
  PipeClient& operator=(const PipeClient&) = delete;
  ~PipeClient();

  // Writes one message to the server. False once the server has disconnected.
  bool write(std::string_view message);

  // A read buffer that holds any message whole.
  static constexpr std::size_t anySize = static_cast<std::size_t>(-1);

  // The next whole message from the server, read as a peer reads one: with ReadFile into a
  // buffer of `bufferSize` bytes, joining the parts that end in ERROR_MORE_DATA until one
  // completes it. Waits up to the timeout; nullopt when no complete message came, and a part
  // already read is kept for the next call.
  std::optional<std::string> read(std::chrono::milliseconds timeout = std::chrono::milliseconds(0),
                                  std::size_t bufferSize = anySize);

  // One ReadFile of the client into a buffer of `bufferSize` bytes.
  struct ReadPart {
    std::string bytes;
    bool moreData = false;  // ERROR_MORE_DATA: the message goes on
  };
  // Starts a read as an overlapped ReadFile does: it takes queued data at once, or else is
  // pending from before this returns until a server write hands it data. A write of n bytes to
  // a pending read of b bytes gives the read min(n, b) bytes; the rest is queued as the rest of
  // that message when it fits the free buffer, and otherwise dropped, WriteFile then reporting
  // only the b bytes written (as Wine does). One read at a time.
  void beginRead(std::size_t bufferSize);
  // The part the begun read got, waiting up to the timeout; nullopt when none came, and the
  // read is then cancelled.
  std::optional<ReadPart> endRead(std::chrono::milliseconds timeout);
  // Closes the client end: the server's reads then fail with ERROR_BROKEN_PIPE, writes with
  // ERROR_NO_DATA.
  void close();
  bool connected() const;

 private:
  explicit PipeClient(int id);
  int id_ = -1;
  std::string partial_;  // the parts of a message read so far
};

// ---- Desktop ----------------------------------------------------------------------------------

struct Window {
  std::u16string title;
  DWORD processId = 0;
  bool visible = true;
  UINT showCmd = SW_SHOWNORMAL;  // SW_SHOWMINIMIZED for a minimised window
  // What GetWindowTextLengthA reports, when it differs from the title's length (a title that
  // grows between the two calls).
  std::optional<int> reportedTitleLength;
};

// Adds a top-level window on top of the Z order. EnumWindows reports windows in Z order, top
// first. As under Wine, ShowWindow raises a window to the top when it changes the window's
// visibility or state, except with SW_SHOWNOACTIVATE and SW_MINIMIZE; nothing else reorders
// (setForegroundWindow and UI Automation's SetFocus neither, as SetForegroundWindow under Wine).
HWND addWindow(Window window);
// The window no longer exists: calls on its handle fail as they do for a destroyed window.
void destroyWindow(HWND window);
void setWindowTitle(HWND window, std::u16string title);
Window window(HWND window);             // its current state
void setForegroundWindow(HWND window);  // nullptr: no foreground window

// A process that windows can belong to. An image path is narrow text in the ANSI code page, in
// device form (\Device\HarddiskVolume2\...). A process that is not openable refuses OpenProcess
// with ERROR_ACCESS_DENIED.
void addProcess(DWORD processId, std::string imagePath, bool openable = true);
void removeProcess(DWORD processId);
int openHandleCount();  // process handles from OpenProcess not yet closed

// ---- Cursor and input -------------------------------------------------------------------------

// The virtual screen: the cursor is kept inside [left, right) x [top, bottom) as Windows clamps it.
void setScreen(RECT virtualScreen);
void setCursor(POINT position);  // moves the cursor without recording a call
POINT cursor();

struct SendInputCall {
  UINT count;
  int size;                   // the record size the caller passed
  std::vector<INPUT> inputs;  // the records, copied
  POINT cursor;               // where the cursor stood when the input was taken
};
std::vector<SendInputCall> sendInputCalls();

struct KeybdEventCall {
  BYTE virtualKey;
  BYTE scanCode;
  DWORD flags;
  ULONG_PTR extraInfo;
};
std::vector<KeybdEventCall> keybdEventCalls();

std::vector<POINT> setCursorPosCalls();  // the arguments, before clamping

// ---- Call trace -------------------------------------------------------------------------------

// Every call of the input, window-placement, COM and UI Automation functions and of Sleep, in
// order, one text each, for example "GetCursorPos", "SetCursorPos(100,200)",
// "SendInput(1,mouse,flags=0x6)", "keybd_event(0xb3,0xb3,0x1,0)", "Sleep(100)",
// "GetWindowPlacement", "ShowWindow(9)", "CoInitialize", "CoUninitialize",
// "CoCreateInstance(CUIAutomation)", "ElementFromHandle", "SetFocus", "Release(IUIAutomation)",
// "Release(IUIAutomationElement)", and our code's writes on its pipes as
// "WriteFile(\\.\pipe\Larkspindle,142,0101-)": the pipe's name, the byte count and the first
// five bytes (the code of a services message; other than printable ASCII as \xNN). Pipe reads,
// the peer's writes and the window and text queries are not traced.
// SendInput lists each record after the count: "mouse,flags=0x6",
// "keyboard,vk=0x41,scan=0x0,flags=0x2" or "hardware,msg=0x100" (values in lower-case hex),
// so "SendInput(2,keyboard,vk=0x41,scan=0x0,flags=0x0,keyboard,vk=0x41,scan=0x0,flags=0x2)";
// with a wrong record size it shows the size instead: "SendInput(1,size=28)". keybd_event
// shows key, scan code and flags in hex and the extra info in decimal. CoCreateInstance of
// another class shows its GUID, "CoCreateInstance({00000000-0000-0000-C000-000000000046})".
// Release is traced when a reference count falls to 0. A call is traced, and SendInput and
// SetCursorPos recorded, also when an armed fault makes it fail. With the environment variable
// WINSIM_TRACE_FILE set, each text is also appended to that file as a line.
std::vector<std::string> calls();
// While on (off after reset), each call is also written to standard output as it is traced, as
// the line "winsim: " and its text, in one flushed write as our code writes its log lines: a
// test that captures standard output then holds our code's log and its platform calls in one
// record, in the order in which they happened, on whatever threads.
void echoTrace(bool on);

// ---- Text -------------------------------------------------------------------------------------

// The OEM code page that CP_OEMCP converts into: 437 (the default) or 932, the double-byte
// Japanese one, whose second bytes include that of the backslash; false for any other. winsim
// knows of 932 only ASCII, the half-width katakana and the few characters its tests use (its
// table in text.cpp); the others come out as the default character, '?' unless the call gives
// one. Flags are not modelled, so best fit is always on.
bool setOemCodePage(UINT codePage);

// ---- Sleep ------------------------------------------------------------------------------------

struct SleepCall {
  std::thread::id thread;
  DWORD milliseconds;
};
std::vector<SleepCall> sleepCalls();
// Sleep blocks for milliseconds x scale; 0 returns at once. Default 1.
void setSleepScale(double scale);

// ---- COM and UI Automation --------------------------------------------------------------------

// CoInitialize calls minus CoUninitialize calls on the calling thread.
int comInitCount();
// The same for another thread.
int comInitCount(std::thread::id thread);
// Simulated COM objects whose reference count has not yet fallen to 0.
int liveComObjects();
// The window that UI Automation's SetFocus last focused (it also becomes the foreground window);
// nullptr when none.
HWND uiaFocus();
// When false, CoCreateInstance of CUIAutomation fails with REGDB_E_CLASSNOTREG, as under Wine.
void setUiAutomationRegistered(bool registered);

// ---- Core Audio -------------------------------------------------------------------------------

// One audio endpoint of the machine. Ids have the platform's form: "{0.0.0.00000000}.{GUID}" for
// a render endpoint, "{0.0.1.00000000}.{GUID}" for a capture endpoint. GetDevice compares them
// exactly, as Wine does, and refuses an id of another form with E_INVALIDARG (as Wine refuses
// every id it does not know) and an unknown id of this form with E_NOTFOUND, as Windows
// documents.
struct AudioEndpoint {
  std::u16string id;
  EDataFlow flow = eRender;
  std::optional<std::u16string> friendlyName;  // nullopt: the property store has none
  DWORD state = DEVICE_STATE_ACTIVE;
  float volume = 1.0f;  // the master volume scalar; one channel, which follows it
  bool muted = false;
};

// Adds an endpoint; EnumAudioEndpoints lists endpoints in the order they were added.
void addAudioEndpoint(AudioEndpoint endpoint);
// An endpoint that is not active is not enumerated as active, its endpoint volume refuses every
// call with AUDCLNT_E_DEVICE_INVALIDATED, and it cannot be activated.
void setAudioEndpointState(const std::u16string& id, DWORD state);
// The default endpoint of a flow for one role; an empty id: none. A default that names no active
// endpoint of the flow counts as none: GetDefaultAudioEndpoint fails with E_NOTFOUND.
void setDefaultAudioEndpoint(EDataFlow flow, ERole role, std::u16string id);
// The same for all three roles.
void setDefaultAudioEndpoint(EDataFlow flow, std::u16string id);
AudioEndpoint audioEndpoint(const std::u16string& id);  // its current state

// Another program changes the endpoint. As for a change through an IAudioEndpointVolume, every
// callback registered on that endpoint is notified if the value changed, with GUID_NULL as the
// event context.
void setAudioEndpointVolume(const std::u16string& id, float volume);
void setAudioEndpointMute(const std::u16string& id, bool muted);

// Callbacks registered on that endpoint's volume objects and not yet unregistered. As on
// Windows, a registration holds a reference on its callback and on its volume object until
// UnregisterControlChangeNotify: a client that releases the volume object without unregistering
// leaves both alive (counted by liveComObjects) and the callback notified. reset() ends them.
int audioCallbackCount(const std::u16string& id);
// Notifications are delivered in order, on one thread of winsim's own, outside every lock: an
// OnNotify may still be running when UnregisterControlChangeNotify returns, but none starts
// after it. The callback holds a reference of winsim's while it runs. Returns once every
// notification of the changes made so far has been delivered and its OnNotify has returned.
void waitForAudioNotifications();
// The thread that delivers the notifications.
std::thread::id audioNotificationThread();

// In the trace, these calls show as "CoCreateInstance(MMDeviceEnumerator)",
// "EnumAudioEndpoints(0,0x1)" (flow, state mask), "GetDefaultAudioEndpoint(0,0)" (flow, role),
// "GetDevice(<id>)", "GetCount", "Item(0)", "Activate(IAudioEndpointVolume)",
// "OpenPropertyStore(0)", "GetValue(FriendlyName)", "GetId", "GetMasterVolumeLevelScalar",
// "SetMasterVolumeLevelScalar(0.419999987,null)" (the float to nine digits; "context" where one
// was passed), "GetMute", "SetMute(1,null)", "RegisterControlChangeNotify",
// "UnregisterControlChangeNotify", "MFCreateMediaSession",
// "QueryInterface(IMFMediaEventGenerator)" and "BeginGetEvent"; their objects' last release as
// "Release(IMMDevice)" and the like.

// ---- Media Foundation -------------------------------------------------------------------------

// Whether the platform counts as started, as after MFStartup. While it is not (the default),
// MFCreateMediaSession fails with MF_E_PLATFORM_NOT_INITIALIZED, as on Windows; Wine behaves as
// if it were started.
void setMediaFoundationStarted(bool started);
// Waits that BeginGetEvent began and that have not completed; each holds its callback and its
// session.
int pendingMediaEventWaits();
// Completes the oldest pending wait as a session event would: its callback's Invoke runs on
// another thread, and the wait's references are dropped once it has returned. False when no wait
// is pending.
bool completeMediaEventWait();

// ---- Fault injection --------------------------------------------------------------------------

enum class Call {
  CreateNamedPipeA,
  ConnectNamedPipe,
  ReadFile,
  WriteFile,
  GetCursorPos,
  SetCursorPos,
  SendInput,
  OpenProcess,
  K32GetProcessImageFileNameA,
  GetWindowPlacement,
  CoCreateInstance,
  ElementFromHandle,
  SetFocus,
  // Core Audio and Media Foundation. GetCount is IMMDeviceCollection's.
  EnumAudioEndpoints,
  GetDefaultAudioEndpoint,
  GetDevice,
  GetCount,
  Item,
  Activate,
  OpenPropertyStore,
  GetValue,
  GetId,
  GetMasterVolumeLevelScalar,
  SetMasterVolumeLevelScalar,
  GetMute,
  SetMute,
  RegisterControlChangeNotify,
  MFCreateMediaSession,
  MediaSessionQueryInterface,  // the session's QueryInterface
  BeginGetEvent,
};
// The next `times` calls of that function fail: Win32 functions return their failure value and
// set `error` as the last error; COM methods return `error` as their HRESULT (E_FAIL when 0).
// A second arm of the same call takes effect once the first is used up. A failed call changes
// no state beyond what is recorded (trace, SendInput and SetCursorPos records, pipe creations).
void failNext(Call call, DWORD error = 0, int times = 1);

// While held (not after reset), every WriteFile waits inside the call before it does anything,
// until the hold ends: as a thread that the system does not run for a while in the middle of a
// call. Nothing else of the machine waits for it.
void holdWriteFile(bool hold);
// The WriteFile calls waiting in the hold.
int heldWriteFiles();

}  // namespace winsim
