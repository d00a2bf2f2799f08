// Starts one of the tool programs from a test. posix_spawn leaves the test
// process's signal handlers alone (std::system would ignore SIGINT and SIGQUIT
// in it while the child runs, under the Java VM's feet).
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace tooltest {

// Starts the program with its stdout (and stderr) going to outFd; -1 when it
// cannot be started.
inline pid_t spawnProgram(const std::vector<std::string>& args, int outFd) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, outFd, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Exit status of the program, -1 when it did not exit normally.
inline int waitProgram(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Runs the program to its end with its output in the file.
inline int runProgram(const std::vector<std::string>& args, const std::string& outputPath) {
  int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return -1;
  int rc = waitProgram(spawnProgram(args, fd));
  close(fd);
  return rc;
}

}  // namespace tooltest
