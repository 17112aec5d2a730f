#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::bench {

// What /proc tells of a process at one moment.
struct ProcessSample {
  std::uint64_t read_calls = 0;     // syscr
  std::uint64_t write_calls = 0;    // syscw
  std::uint64_t bytes_written = 0;  // wchar
  std::uint64_t cpu_ns = 0;         // time on a CPU, user and system
  std::uint64_t runs = 0;           // times it was put on a CPU
  std::uint64_t peak_rss_kib = 0;   // VmHWM; 0 once the process has ended
};

// A program on the slave side of a fresh 80 x 25 pseudo-terminal, driven from
// the master side as a terminal emulator would, one key press at a time.
class PtyChild {
 public:
  using Clock = std::chrono::steady_clock;

  struct Options {
    std::vector<std::string> argv;  // argv[0] is looked up in PATH
    std::string cwd;
    // Answer the cursor position query at once with row 1, column 1, as a local
    // terminal does; otherwise leave it unanswered, as a terminal that cannot.
    bool answer_cursor_query = true;
    // How long one step may take before the program counts as stuck.
    std::chrono::milliseconds step_limit{5000};
  };

  explicit PtyChild(Options options);
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  pid_t Pid() const { return pid_; }
  Clock::time_point StartedAt() const { return started_at_; }
  Clock::time_point LastByteAt() const { return last_byte_at_; }

  // Everything the program shows until it waits for a key again, or until it
  // has ended. The program waits for a key when it has taken in what was sent
  // last and is blocked in poll() without a time-out.
  std::string AwaitKeyWait();
  void Send(std::string_view bytes);
  bool Ended() const { return ended_; }

  ProcessSample Sample() const;
  // Once the output has ended: waits until the process has exited, samples it
  // before it is reaped, reaps it and gives its exit status.
  int Reap(ProcessSample& last, rusage& usage);
  // Ends the program with SIGTERM and reaps it.
  void Terminate();

 private:
  bool WaitsForKey() const;
  std::uint64_t ReadCalls() const;
  void ReadAvailable(int timeout_ms, std::string& out);

  Options options_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  bool reaped_ = false;
  bool query_answered_ = false;
  std::string seen_;  // the output until the cursor query has been answered
  std::uint64_t reads_at_send_ = 0;
  Clock::time_point started_at_;
  Clock::time_point last_byte_at_;
};

}  // namespace tavrin::bench
