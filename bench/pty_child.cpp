/*
 * Runs a program on a pseudo-terminal and tells from /proc when it is blocked for input, which
 * cuts its output into one piece per key press. The caller alternates AwaitKeyWait() and Send():
 * Send() notes the child's count of read calls, and AwaitKeyWait() drains the master side until
 * that count has grown and the child sits in a wait without a time-out. The end of the output sets
 * ended_, after which Reap() collects the last counters and the exit status. Once reaped_ is set,
 * no signal goes to the pid any more.
 */
#include "pty_child.hpp"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tavrin::bench {
namespace {

constexpr std::string_view kCursorQuery = "\x1b[6n";
constexpr std::string_view kCursorReply = "\x1b[1;1R";

std::string ReadProcFile(pid_t pid, const char* name) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
  // A process that has gone leaves the text empty; FieldAfter() makes 0 of that and WaitsForKey()
  // makes false.
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::uint64_t FieldAfter(const std::string& text, std::string_view label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return 0;
  return std::strtoull(text.c_str() + at + label.size(), nullptr, 10);
}

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The environment of the program: a UTF-8 locale and the path, nothing else.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env = {"LANG=C.UTF-8", "TERM=xterm-256color"};
  if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
  return env;
}

}  // namespace

PtyChild::PtyChild(Options options) : options_(std::move(options)) {
  // Everything the child needs is prepared before the fork.
  std::vector<std::string> env_text = ChildEnvironment();
  // exec wants null-terminated arrays of pointers. These point into options_.argv and env_text,
  // which must not change until the child has called execvpe().
  std::vector<char*> argv;
  for (std::string& arg : options_.argv) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);

  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  // Taken before the fork, so that a start time includes the fork and the exec.
  started_at_ = Clock::now();
  last_byte_at_ = started_at_;
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) Fail("forkpty");
  if (pid_ == 0) {
    // The child leaves through _exit(), which runs none of the parent's exit handlers and flushes
    // none of its copied stdio buffers. 126 and 127 come back as the status from Reap().
    if (chdir(options_.cwd.c_str()) != 0) _exit(126);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

PtyChild::~PtyChild() {
  if (!reaped_) Terminate();
  if (master_ >= 0) close(master_);
}

void PtyChild::ReadAvailable(int timeout_ms, std::string& out) {
  for (;;) {
    pollfd master{master_, POLLIN, 0};
    const int ready = poll(&master, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    char buffer[8192];
    const ssize_t count = read(master_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      // EIO: the last holder of the slave side has gone.
      ended_ = true;
      return;
    }
    last_byte_at_ = Clock::now();
    out.append(buffer, static_cast<std::size_t>(count));
    // The query may be split over two reads, "\x1b[" and then "6n", so it is sought in everything
    // seen so far.
    if (options_.answer_cursor_query && !query_answered_) {
      seen_.append(buffer, static_cast<std::size_t>(count));
      if (seen_.find(kCursorQuery) != std::string::npos) {
        Send(kCursorReply);
        query_answered_ = true;
      }
    }
    // Only the first wait may take the time-out; further rounds just drain what is already there.
    timeout_ms = 0;
  }
}

std::string PtyChild::AwaitKeyWait() {
  std::string out;
  const Clock::time_point deadline = Clock::now() + options_.step_limit;
  while (!ended_) {
    ReadAvailable(1, out);
    if (ended_) break;
    if (WaitsForKey()) {
      // It wrote before it went to wait, so its last bytes are in already.
      ReadAvailable(0, out);
      break;
    }
    if (Clock::now() > deadline) {
      throw std::runtime_error("the program did not come back to wait for a key");
    }
  }
  return out;
}

void PtyChild::Send(std::string_view bytes) {
  // Counted before the write. If the child read the key before the count was taken, WaitsForKey()
  // would wait for a further read that does not come.
  reads_at_send_ = ReadCalls();
  while (!bytes.empty()) {
    const ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) Fail("write to the terminal");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Blocked in select(), pselect6(), poll() or ppoll() with no time-out, after a
// read since the last send.
bool PtyChild::WaitsForKey() const {
  // The line holds the call number in decimal and its arguments in hexadecimal. A child that is
  // running, or blocked outside a system call, has too few fields and counts as not waiting.
  std::istringstream call(ReadProcFile(pid_, "syscall"));
  std::string number_text;
  std::string arguments[5];
  if (!(call >> number_text)) return false;
  for (std::string& argument : arguments) call >> argument;
  if (!call || number_text == "running") return false;
  const long number = std::strtol(number_text.c_str(), nullptr, 10);
  const auto argument = [&](std::size_t index) {
    return std::strtoul(arguments[index].c_str(), nullptr, 16);
  };
  bool without_time_out = false;
#ifdef SYS_poll
  // The time-out is an int in a wider register, so only its low 32 bits are compared with -1.
  if (number == SYS_poll) without_time_out = (argument(2) & 0xffffffffUL) == 0xffffffffUL;
#endif
#ifdef SYS_select
  if (number == SYS_select) without_time_out = argument(4) == 0;
#endif
  // Here the time-out is a pointer, and null means to wait without limit: the third argument of
  // ppoll(), the fifth of pselect6().
  if (number == SYS_ppoll) without_time_out = argument(2) == 0;
  if (number == SYS_pselect6) without_time_out = argument(4) == 0;
  return without_time_out && ReadCalls() > reads_at_send_;
}

std::uint64_t PtyChild::ReadCalls() const {
  return FieldAfter(ReadProcFile(pid_, "io"), "syscr: ");
}

ProcessSample PtyChild::Sample() const {
  ProcessSample sample;
  const std::string io = ReadProcFile(pid_, "io");
  sample.read_calls = FieldAfter(io, "syscr: ");
  sample.write_calls = FieldAfter(io, "syscw: ");
  sample.bytes_written = FieldAfter(io, "wchar: ");
  std::istringstream schedstat(ReadProcFile(pid_, "schedstat"));
  std::uint64_t waiting_ns = 0;
  schedstat >> sample.cpu_ns >> waiting_ns >> sample.runs;
  sample.peak_rss_kib = FieldAfter(ReadProcFile(pid_, "status"), "VmHWM:");
  return sample;
}

int PtyChild::Reap(ProcessSample& last, rusage& usage) {
  siginfo_t info{};
  // WNOWAIT leaves the process a zombie, so /proc still has its counters for Sample(); wait4()
  // below then removes it.
  while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) Fail("waitid");
  }
  last = Sample();
  int status = 0;
  while (wait4(pid_, &status, 0, &usage) < 0) {
    if (errno != EINTR) Fail("wait4");
  }
  reaped_ = true;
  return status;
}

void PtyChild::Terminate() {
  if (reaped_ || pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // The program hands the terminal back first; one that does not gets no second chance.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    // The output is drained meanwhile, as a child blocked on a full terminal could not exit. After
    // the end of the output poll() would return at once, so the loop sleeps instead of spinning.
    std::string ignored;
    if (ended_) {
      usleep(1000);
    } else {
      ReadAvailable(1, ignored);
    }
  }
  reaped_ = true;
}

}  // namespace tavrin::bench
