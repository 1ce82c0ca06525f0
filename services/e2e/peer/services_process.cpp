#include "peer/services_process.h"

#include "peer/text.h"

namespace lark::peer {
namespace {

// An anonymous pipe whose write end the child inherits.
bool makeOutputPipe(HANDLE* readEnd, HANDLE* writeEnd) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(readEnd, writeEnd, &inherit, 0)) return false;
  SetHandleInformation(*readEnd, HANDLE_FLAG_INHERIT, 0);
  return true;
}

std::string lastErrorText(const char* what) {
  return std::string(what) + " failed with error " + std::to_string(GetLastError());
}

}  // namespace

ServicesProcess::ServicesProcess(Start start) {
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!makeOutputPipe(&outRead, &outWrite) || !makeOutputPipe(&errRead, &errWrite)) {
    error_ = lastErrorText("CreatePipe");
    return;
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  const std::wstring exe = ownFolder() + L"LarkspindleServices.exe";
  std::wstring commandLine = L"\"" + exe + L"\"";
  PROCESS_INFORMATION info{};
  const BOOL created = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr,
                                      TRUE,              // inherit the std handles
                                      CREATE_SUSPENDED,  // joins the job before it runs
                                      nullptr, nullptr, &startup, &info);
  if (!created) error_ = lastErrorText("CreateProcess of LarkspindleServices.exe");
  // Only the child may hold the write ends, so the readers see the end of the streams.
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (created) {
    process_ = info.hProcess;
    thread_ = info.hThread;
  }
  stdout_ = std::make_unique<LineReader>(outRead, process_);
  stderr_ = std::make_unique<LineReader>(errRead, process_);
  if (!created) return;

  // If this peer dies, closing the job kills the services process with it.
  job_ = CreateJobObjectW(nullptr, nullptr);
  if (job_ != nullptr) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    AssignProcessToJobObject(job_, process_);
  }
  if (start == Start::kRunning) resume();
}

ServicesProcess::~ServicesProcess() {
  terminate();
  // The readers end with the process's streams.
  stdout_.reset();
  stderr_.reset();
  if (thread_ != nullptr) CloseHandle(thread_);
  if (process_ != nullptr) CloseHandle(process_);
  if (job_ != nullptr) CloseHandle(job_);
}

void ServicesProcess::resume() {
  if (thread_ != nullptr) ResumeThread(thread_);
}

bool ServicesProcess::running() const {
  return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> ServicesProcess::waitForExit(milliseconds timeout) const {
  if (process_ == nullptr) return std::nullopt;
  const auto deadline = Clock::now() + timeout;
  if (WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
  stdout_->waitUntilFinished(left);
  stderr_->waitUntilFinished(left);
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

bool ServicesProcess::terminate() {
  if (!running()) return false;
  TerminateProcess(process_, 99);
  WaitForSingleObject(process_, 10000);
  return true;
}

}  // namespace lark::peer
