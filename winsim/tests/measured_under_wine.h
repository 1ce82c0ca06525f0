// Platform behaviour measured under Wine that winsim models: the cases that winsim's tests and
// the Wine suite's platform test (services/e2e/platform_test.cpp) both run, with one set of
// expected results for both.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <winsim/win32.h>
#endif

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace measured {

// Every pipe is made as the services process makes its own: open mode 0x40000003, pipe mode 0xF,
// 255 instances, 16384-byte buffers.
inline constexpr DWORD pipeOpenMode = 0x40000003;
inline constexpr DWORD pipeMode = 0xF;
inline constexpr DWORD pipeBuffer = 16384;

// One client read: its byte count, and whether it ended in ERROR_MORE_DATA.
struct Part {
  std::size_t size;
  bool moreData;
  bool operator==(const Part&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Part& part) {
  return out << "(" << part.size << (part.moreData ? ", more data)" : ")");
}

// One server write of `size` bytes, into a pipe that holds `queued` unread bytes (one message),
// with a client read of `pendingRead` bytes pending (0: none). The client then gets `parts`: the
// pending read's, then those of reads of `laterReads` bytes, until none has data.
inline constexpr std::size_t laterReads = 65536;

struct PipeWrite {
  const char* name;
  std::size_t queued;
  std::size_t pendingRead;
  std::size_t size;
  DWORD written;  // the count WriteFile reports; it always returns TRUE here
  std::vector<Part> parts;
};

inline std::vector<PipeWrite> pipeWrites() {
  return {
      {"FillsTheBuffer", 0, 0, 16384, 16384, {{16384, false}}},
      {"OneByteOver", 0, 0, 16385, 0, {}},
      {"IntoWhatIsLeft", 10000, 0, 6384, 6384, {{10000, false}, {6384, false}}},
      {"MoreThanIsLeft", 10000, 0, 6385, 0, {{10000, false}}},
      {"ZeroBytesIntoAFullPipe", 16384, 0, 0, 0, {{16384, false}, {0, false}}},
      {"PendingReadTakesItWhole", 0, 65536, 20000, 20000, {{20000, false}}},
      {"PendingReadAndBufferTakeIt", 0, 4096, 20000, 20000, {{4096, true}, {15904, false}}},
      {"RestTooLargeIsLost", 0, 4096, 100000, 4096, {{4096, true}}},
      {"RestOfALargeReadTooLargeIsLost", 0, 65536, 100000, 65536, {{65536, true}}},
  };
}

// One instance through connects and disconnects, ConnectNamedPipe called with an OVERLAPPED
// record as the services process calls it. Microsoft documents a nonzero result for the first
// non-blocking ConnectNamedPipe after DisconnectNamedPipe; Wine answers as for any listening
// instance.
enum class PipeAction { Connect, Disconnect, Write, Open, CloseClient };

struct PipeLifeStep {
  PipeAction action;
  BOOL ok;
  DWORD error;  // the last error after a failure; not compared for Open
};

inline std::vector<PipeLifeStep> pipeLife() {
  using enum PipeAction;
  return {
      {Connect, FALSE, ERROR_PIPE_LISTENING},
      {Disconnect, FALSE, ERROR_PIPE_LISTENING},
      {Open, TRUE, 0},
      {Connect, FALSE, ERROR_PIPE_CONNECTED},
      {Disconnect, TRUE, 0},
      {Write, FALSE, ERROR_PIPE_NOT_CONNECTED},
      {Open, FALSE, 0},  // busy until the instance listens again
      {Connect, FALSE, ERROR_PIPE_LISTENING},
      {Connect, FALSE, ERROR_PIPE_LISTENING},
      {Write, FALSE, ERROR_PIPE_LISTENING},
      {Open, TRUE, 0},
      {Connect, FALSE, ERROR_PIPE_CONNECTED},
      {CloseClient, TRUE, 0},
      {Connect, FALSE, ERROR_NO_DATA},
      {Write, FALSE, ERROR_NO_DATA},
      {Disconnect, TRUE, 0},
      {Disconnect, FALSE, ERROR_PIPE_NOT_CONNECTED},
      {Connect, FALSE, ERROR_PIPE_LISTENING},
  };
}

// Top-level windows A, B, C, D... made in that order (shown normally unless hidden), and the
// order EnumWindows reports them in after each step: Z order, top first.
enum class WindowAction { Create, CreateHidden, Show, Destroy };

struct ZOrderStep {
  WindowAction action;
  char window;  // for Show and Destroy
  int command;  // for Show
  const char* order;
};

inline std::vector<ZOrderStep> zOrder() {
  using enum WindowAction;
  return {
      {Create, 'A', 0, "A"},
      {Create, 'B', 0, "BA"},
      {Create, 'C', 0, "CBA"},
      {CreateHidden, 'D', 0, "DCBA"},
      {Show, 'B', SW_MINIMIZE, "DCBA"},
      {Show, 'B', SW_RESTORE, "BDCA"},
      {Show, 'C', SW_MINIMIZE, "BDCA"},
      {Show, 'C', SW_SHOWNOACTIVATE, "BDCA"},
      {Show, 'A', SW_RESTORE, "BDCA"},  // A is normal already
      {Show, 'D', SW_SHOW, "DBCA"},
      {Show, 'A', SW_SHOWMAXIMIZED, "ADBC"},
      {Show, 'D', SW_HIDE, "DABC"},
      {Destroy, 'C', 0, "DAB"},
  };
}

// GetWindowPlacement with these `length` values succeeds, leaves the last error alone and sets
// the length to 44.
inline constexpr UINT placementLengths[] = {0, 43, 45, 1000};

// WideCharToMultiByte into code page 932, no flags and no default character given: the bytes
// and whether the default character was used. The Wine suite names the code page (its prefix's
// OEM code page is 437); winsim's tests convert with CP_OEMCP once 932 is selected, and with 932.
struct Cp932Conversion {
  const char* name;
  std::u16string text;
  std::string bytes;
  bool usedDefault;
};

inline std::vector<Cp932Conversion> cp932Conversions() {
  return {
      {"Ascii", u"a\\\"~", "a\\\"~", false},
      {"TrailBytesOfABackslash", u"\u30bd\u80fd\u8868", "\x83\x5c\x94\x5c\x95\x5c", false},
      {"OtherTrailBytes", u"\u30a2\u3042", "\x83\x41\x82\xa0", false},
      {"NextToAQuote", u"\u30bd\"\u8868", "\x83\x5c\"\x95\x5c", false},
      {"HalfWidthKatakana", u"\uff61\uff7f\uff9f", "\xa1\xbf\xdf", false},
      // Code page 437 fits them to quotes, a backslash and a control byte; here each is its own.
      {"QuotesAndBackslashOfTheirOwn", u"\u201c\u201d\uff3c\u00a7",
       "\x81\x67\x81\x68\x81\x5f\x81\x98", false},
      {"YenSignFitsToABackslash", u"\u00a5", "\\", false},
      {"Unmapped", u"\u20ac\u263a\uac00\u2022", "????", true},
      {"SurrogatePair", u"\U0001F600", "??", true},
  };
}

// With its terminator this text needs 4 bytes of code page 932; 3 bytes are too few.
inline constexpr char16_t cp932SizedText[] = u"a\u30bd";
inline constexpr int cp932SizedBytes = 4;

// Events, run by event_tests.h on both sides.
// One event from CreateEventA(nullptr, manualReset, initialState, nullptr), then steps on the
// thread that made it, each after SetLastError(0xbeef): SetEvent and ResetEvent return TRUE,
// a wait of 0 ms WAIT_OBJECT_0 or WAIT_TIMEOUT, and none touches the last error (CreateEventA
// sets it to 0). Any nonzero BOOL counts as TRUE.
enum class EventAction { Set, Reset, Wait };

struct EventStep {
  EventAction action;
  DWORD result;
  bool operator==(const EventStep&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const EventStep& step) {
  return out << "(" << static_cast<int>(step.action) << ", " << step.result << ")";
}

struct EventCase {
  const char* name;
  BOOL manualReset;
  BOOL initialState;
  std::vector<EventStep> steps;
};

// Test parameters are shown by their names.
inline void PrintTo(const EventCase& c, std::ostream* out) { *out << c.name; }

inline std::vector<EventCase> eventCases() {
  using enum EventAction;
  return {
      {"AutoResetServesOneWait",
       FALSE,
       FALSE,
       {{Wait, WAIT_TIMEOUT},
        {Set, TRUE},
        {Set, TRUE},
        {Wait, WAIT_OBJECT_0},
        {Wait, WAIT_TIMEOUT}}},
      {"AutoResetMadeSignaled", FALSE, TRUE, {{Wait, WAIT_OBJECT_0}, {Wait, WAIT_TIMEOUT}}},
      {"ResetUndoesASet", FALSE, FALSE, {{Set, TRUE}, {Reset, TRUE}, {Wait, WAIT_TIMEOUT}}},
      {"ManualResetStaysSignaledUntilReset",
       TRUE,
       FALSE,
       {{Set, TRUE},
        {Wait, WAIT_OBJECT_0},
        {Wait, WAIT_OBJECT_0},
        {Reset, TRUE},
        {Wait, WAIT_TIMEOUT}}},
      {"ManualResetMadeSignaled", TRUE, TRUE, {{Wait, WAIT_OBJECT_0}, {Wait, WAIT_OBJECT_0}}},
      {"AnyNonzeroIsTrue", 5, 7, {{Wait, WAIT_OBJECT_0}, {Wait, WAIT_OBJECT_0}}},
  };
}

// `waiters` threads wait up to a second on a fresh unsignaled event, and another thread sets it
// once: `released` of the waits return WAIT_OBJECT_0, the others WAIT_TIMEOUT; a wait of 0 ms
// afterwards returns `after`.
struct EventRelease {
  const char* name;
  BOOL manualReset;
  int waiters;
  int released;
  DWORD after;
};

inline void PrintTo(const EventRelease& c, std::ostream* out) { *out << c.name; }

inline std::vector<EventRelease> eventReleases() {
  return {
      {"AutoResetReleasesOneWaiter", FALSE, 2, 1, WAIT_TIMEOUT},
      {"ManualResetReleasesEveryWaiter", TRUE, 2, 2, WAIT_OBJECT_0},
  };
}

}  // namespace measured
