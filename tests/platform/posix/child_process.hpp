#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

namespace tavrin::store {

// The user and group that own nothing, for steps that must meet the file
// system's permissions even when the tests run as root.
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

enum class Privilege { kOwn, kUnprivileged };

// Runs `body` in a forked process with `directory` as its working directory,
// so that neither the change of directory nor a failure can touch the test
// process. The body's result comes back through a pipe; an alarm ends a body
// that hangs.
class ChildProcess {
 public:
  static constexpr unsigned kTimeLimitSeconds = 20;

  ChildProcess(const std::string& directory, const std::function<std::string()>& body,
               Privilege privilege = Privilege::kOwn) {
    int ends[2];
    if (::pipe(ends) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
      ::close(ends[0]);
      own_pipe_ = ends[1];
      ::alarm(kTimeLimitSeconds);
      std::string result;
      if (::chdir(directory.c_str()) != 0) {
        result = "cannot enter the directory";
      } else if (privilege == Privilege::kUnprivileged && ::geteuid() == 0 &&
                 (::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0)) {
        result = "cannot drop privileges";
      } else {
        try {
          result = body();
        } catch (const std::exception& error) {
          result = std::string("exception: ") + error.what();
        } catch (...) {
          result = "unknown exception";
        }
      }
      std::size_t sent = 0;
      while (sent < result.size()) {
        const ssize_t written = ::write(ends[1], result.data() + sent, result.size() - sent);
        if (written <= 0) break;
        sent += static_cast<std::size_t>(written);
      }
      ::_exit(0);
    }
    ::close(ends[1]);
    result_pipe_ = ends[0];
  }

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (result_pipe_ >= 0) Result();
  }

  void Kill() const { ::kill(pid_, SIGKILL); }

  // Called in the body: lets AwaitProgress in the parent return.
  static void ReportProgress() {
    const char byte = '+';
    if (::write(own_pipe_, &byte, 1) != 1) ::_exit(1);
  }

  // Blocks until the body reports progress or the child ends.
  void AwaitProgress() {
    char byte = 0;
    (void)!::read(result_pipe_, &byte, 1);
  }

  // Waits for the child; gives what the body returned, or how the child died.
  std::string Result() {
    std::string result;
    char chunk[256];
    ssize_t got = 0;
    while ((got = ::read(result_pipe_, chunk, sizeof chunk)) > 0) {
      result.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(result_pipe_);
    result_pipe_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    if (WIFSIGNALED(status))
      return result + "[killed by signal " + std::to_string(WTERMSIG(status)) + "]";
    return result;
  }

 private:
  pid_t pid_ = -1;
  int result_pipe_ = -1;
  // In the child: the write end of the result pipe.
  inline static int own_pipe_ = -1;
};

}  // namespace tavrin::store
