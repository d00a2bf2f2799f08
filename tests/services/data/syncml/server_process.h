// syncserver as a child process, driven by its stdin lines.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// Runs syncserver with its stdin and stdout on two pipes and talks to it line by line. start()
// asks for port 0 and learns the real port from the first line the child prints, so port() has a
// value to use after start() has returned true. command() sends one line and blocks for one line
// back, which keeps commands and answers paired. stop() closes the pipes, ends the child and waits
// for it; it resets the members, so the destructor may call it again.
extern char** environ;

namespace syncfix {

// The built stand-in server, or "" when it is not built.
inline std::string syncServerExe() {
  const std::string exe = std::string(QUORBEL_BINARY_DIR) + "/tools/syncserver/syncserver";
  return access(exe.c_str(), X_OK) == 0 ? exe : std::string();
}

class ServerProcess {
 public:
  bool start(const std::string& exe, const std::string& store, const char* user, const char* password) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    // The child must not keep the parent's pipe ends: with its own copy of the write end open, its
    // stdin would not reach end of file when the parent closes in_.
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::string args[] = {exe, "--port", "0", "--store", store, "--user", user, "--password", password};
    // Nine arguments and the closing null that posix_spawn needs; the pointers refer into args,
    // which outlives the call.
    char* argv[10];
    for (int i = 0; i < 9; ++i) argv[i] = args[i].data();
    argv[9] = nullptr;
    const int r = posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    if (r != 0) return false;
    const std::string line = readLine();
    const size_t colon = line.rfind(':');
    if (line.rfind("listening on 127.0.0.1:", 0) != 0 || colon == std::string::npos) return false;
    port_ = static_cast<uint16_t>(std::stoi(line.substr(colon + 1)));
    return true;
  }
  ~ServerProcess() { stop(); }
  void stop() {
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    in_ = out_ = -1;
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  std::string command(const std::string& line) {
    const std::string text = line + "\n";
    if (write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "<write failed>";
    return readLine();
  }
  uint16_t port() const { return port_; }

 private:
  // Reads byte by byte so that nothing after the newline is taken from the next answer. End of
  // file or an error also ends the line, so the result may be empty or cut short.
  std::string readLine() {
    std::string line;
    char c;
    while (read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  uint16_t port_ = 0;
};

}  // namespace syncfix
