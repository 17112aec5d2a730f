/*
 * Turns one score change into a single datagram for the system log. Record gathers who plays, from
 * where and in which file, ScoreLogMessage joins these with the old and new values, LogLine puts
 * the header in front, and SendWithoutWaiting opens a socket for that one line. A lookup that
 * fails gives a plainer value, and a line that cannot be sent is dropped, so the caller hears of
 * neither.
 */
#include "platform/posix/syslog_score_log.hpp"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <optional>

#include "console/text/number_text.hpp"
#include "platform/posix/file_descriptor.hpp"
#include "platform/posix/posix_score_file.hpp"

namespace tavrin::platform {
namespace {

constexpr const char* kLogSocket = "/dev/log";

// A newline becomes \x0a. The backslash is escaped too, as \x5c, so a name that really contains
// the characters \x0a cannot be taken for an escaped newline. Bytes from 0x80 up pass unchanged,
// which keeps UTF-8 names whole.
std::string Escaped(std::string_view field) {
  std::string escaped;
  for (const char c : field) {
    // Where char is signed, a byte from 0x80 up would be negative and count as below 0x20.
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7f || c == '\\') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", code);
      escaped += hex;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// The number as the file holds it, without the blank of its sign position.
std::string Value(const std::optional<float>& value) {
  if (!value) return "none";
  const std::string text = console::NumberText(*value);
  return text.front() == ' ' ? text.substr(1) : text;
}

std::string AccountName() {
  const uid_t uid = geteuid();
  // A lookup that fails leaves the number, which still names the account.
  if (const passwd* entry = getpwuid(uid)) return entry->pw_name;
  return std::to_string(uid);
}

// "client-address client-port server-address server-port", as sshd sets it.
std::string ClientAddress() {
  const char* connection = std::getenv("SSH_CONNECTION");
  if (connection == nullptr) return {};
  const std::string_view text(connection);
  return std::string(text.substr(0, text.find(' ')));
}

std::string ScoreFilePath() {
  std::string path(4096, '\0');
  // Fails when the directory is gone or its path does not fit; the bare file name is logged then.
  if (getcwd(path.data(), path.size()) == nullptr) return PosixScoreFile::kName;
  path.resize(std::strlen(path.c_str()));
  // The root directory already ends in a slash.
  if (path.back() != '/') path += '/';
  return path + PosixScoreFile::kName;
}

// RFC 3164's form, as syslog(3) writes it: priority, local time, tag and pid.
std::string LogLine(std::string_view message) {
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr) {
    // The blank after the time belongs to the format, so it goes missing together with the stamp
    // when there is no local time.
    std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S ", &local);
  }
  // The facility constant is already shifted past the three severity bits: 8 | 5 gives "<13>".
  return "<" + std::to_string(LOG_USER | LOG_NOTICE) + ">" + stamp + "tavrin[" +
         std::to_string(getpid()) + "]: " + std::string(message);
}

void SendWithoutWaiting(const std::string& line) {
  const FileDescriptor log(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!log.IsOpen()) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // One byte less than the field, so the zeroed address keeps its terminator.
  std::strncpy(address.sun_path, kLogSocket, sizeof address.sun_path - 1);
  (void)sendto(log.Get(), line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

}  // namespace

std::string ScoreLogMessage(const store::ScoreChange& change, const ScoreWitness& witness) {
  std::string message =
      change.kind == store::ScoreChange::Kind::kReset ? "high score reset" : "new high score";
  message += ": account=" + Escaped(witness.account);
  if (!witness.client.empty()) message += " client=" + Escaped(witness.client);
  message += " old=" + Value(change.old_value) + " new=" + Value(change.new_value);
  message += " file=" + Escaped(witness.file);
  return message;
}

void SyslogScoreLog::Record(const store::ScoreChange& change) noexcept {
  try {
    SendWithoutWaiting(
        LogLine(ScoreLogMessage(change, {AccountName(), ClientAddress(), ScoreFilePath()})));
  } catch (const std::exception&) {
    // Out of memory for a line of the log: the game goes on without it.
  }
}

}  // namespace tavrin::platform
