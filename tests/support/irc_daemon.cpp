/// @file irc_daemon.cpp Starting and stopping the test's IRC daemon.
#include "support/irc_daemon.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#include "support/progress_wait.h"

namespace pvr::test {

namespace {

// Runs a real IRC server as a child process of the test. The constructor looks for the program and
// makes up to five attempts, each of which picks a port, writes the configuration, forks, and
// waits until the port answers or the child exits. pid_ ties the steps together: above zero there
// is a child that stop() must end and reap, and -1 means there is none.
std::string ngircd_config(std::uint16_t port) {
  return "[Global]\n"
         "Name = irc.test.invalid\n"
         "Info = test daemon\n"
         "AdminInfo1 = test\n"
         "AdminInfo2 = test\n"
         "AdminEMail = test@test.invalid\n"
         "Listen = 127.0.0.1\n"
         "Ports = " + std::to_string(port) + "\n"
         "Password = " + IrcDaemon::kPassword + "\n"
         "MotdPhrase = test daemon\n"
         "[Options]\n"
         "DNS = no\n"
         "Ident = no\n"
         "PAM = no\n"
         "[Channel]\n"
         "Name = #AnythingGoes\n"
         "Topic = 00 Open games\n"
         "[Channel]\n"
         "Name = #Beginners\n"
         "Topic = 05 Intermediate\n";
}

// The folder goes into the pid and log paths, so these files stay with the test and log() can read
// inspircd.log back.
std::string inspircd_config(std::uint16_t port, const std::filesystem::path& folder) {
  const std::string dir = folder.string();
  return "<server name=\"irc.test.invalid\" description=\"test daemon\" network=\"test\">\n"
         "<admin name=\"test\" nick=\"test\" email=\"test@test.invalid\">\n"
         "<bind address=\"127.0.0.1\" port=\"" + std::to_string(port) + "\" type=\"clients\">\n"
         "<connect allow=\"127.0.0.1\" password=\"" + IrcDaemon::kPassword + "\" timeout=\"60\" "
         "localmax=\"100\" globalmax=\"100\" threshold=\"1000\" commandrate=\"100000\">\n"
         "<options defaultmodes=\"nt\">\n"
         "<performance clonesonconnect=\"no\">\n"
         "<dns timeout=\"1\">\n"
         "<security hideserver=\"\">\n"
         "<pid file=\"" + dir + "/inspircd.pid\">\n"
         "<log method=\"file\" type=\"* -USERINPUT -USEROUTPUT\" level=\"default\" target=\"" + dir + "/inspircd.log\">\n"
         "<module name=\"permchannels\">\n"
         "<permchannels channel=\"#AnythingGoes\" modes=\"nt\" topic=\"00 Open games\">\n"
         "<permchannels channel=\"#Beginners\" modes=\"nt\" topic=\"05 Intermediate\">\n";
}

}  // namespace

// The zeroed address asks for port 0, which makes the kernel pick an unused one; getsockname then
// reads the choice. Any failure returns 0. Another process may take the port after the close,
// which is why a failed start is tried again with a new one.
std::uint16_t free_loopback_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  std::uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    // The port is in network byte order: 6667 is stored as bytes 1A 0B, which a little-endian
    // machine would read as 2842 without the swap.
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

bool loopback_port_answers(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool answers = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return answers;
}

// Takes the first executable match in this fixed order; PATH is not consulted.
std::optional<std::filesystem::path> IrcDaemon::find(Kind kind) {
  const std::string_view name = kind == Kind::ngircd ? "ngircd" : "inspircd";
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin"}) {
    const std::filesystem::path path = std::filesystem::path(dir) / name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return std::nullopt;
}

std::string IrcDaemon::missing_text(Kind kind) {
  return kind == Kind::ngircd ? "ngircd is not installed: scripts/setup.sh installs it"
                              : "inspircd is not installed";
}

// A missing program or five failed attempts leave pid_ at -1 without throwing, so callers check
// started().
IrcDaemon::IrcDaemon(Kind kind) : kind_(kind) {
  const auto program = find(kind);
  if (!program) return;
  for (int attempt = 0; attempt < 5 && !started(); ++attempt) start_once(*program);
}

IrcDaemon::~IrcDaemon() { stop(); }

bool IrcDaemon::start_once(const std::filesystem::path& program) {
  port_ = free_loopback_port();
  if (port_ == 0) return false;
  const std::filesystem::path config = dir_.path() / (kind_ == Kind::ngircd ? "ngircd.conf" : "inspircd.conf");
  dir_.write_text(config.filename().string(),
                  kind_ == Kind::ngircd ? ngircd_config(port_) : inspircd_config(port_, dir_.path()));
  // The daemon may run as another user once started: it must reach its files.
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::all, std::filesystem::perm_options::add);
  const std::string log = (dir_.path() / "daemon.log").string();
  std::vector<std::string> arguments{program.string()};
  if (kind_ == Kind::ngircd) {
    // Both kinds must stay in the foreground: a daemon that forked itself away would look like an
    // exited child, and pid_ would no longer name it.
    arguments.insert(arguments.end(), {"-n", "-f", config.string()});
  } else {
    arguments.insert(arguments.end(), {"--nofork", "--config=" + config.string()});
    if (geteuid() == 0) arguments.push_back("--runasroot");
  }
  // Read before the fork so that the child can compare it with its own parent.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that dies after prctl. If the test died before that,
    // the child already has another parent and leaves here.
    if (getppid() != parent) _exit(1);
    // Appending keeps the output of earlier attempts in the same log.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the test.
    _exit(127);
  }
  pid_ = pid;
  bool exited = false;
  eventually([&] {
    int status = 0;
    // The exit is checked before the port, so once the child is gone, another process answering
    // there doesn't count as success.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited = true;
      return true;
    }
    return loopback_port_answers(port_);
  });
  if (exited || !loopback_port_answers(port_)) {
    // An exited child was already reaped by waitpid, so its process id must not be signalled
    // again.
    if (!exited) stop();
    pid_ = -1;
    return false;
  }
  return true;
}

// Does nothing without a child, so it can follow a failed start. SIGTERM gets 5000 polls with 1 ms
// sleeps, at least five seconds, before SIGKILL.
void IrcDaemon::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  bool gone = false;
  for (int i = 0; i < 5000 && !gone; ++i) {
    gone = waitpid(pid_, &status, WNOHANG) == pid_;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!gone) {
    kill(pid_, SIGKILL);
    // SIGKILL can't be caught, so this wait may block; it also reaps the child.
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

std::string IrcDaemon::log() const {
  std::string text = read_text(dir_.path() / "daemon.log");
  if (kind_ == Kind::inspircd) text += read_text(dir_.path() / "inspircd.log");
  return text;
}

}  // namespace pvr::test
