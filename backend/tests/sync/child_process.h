#pragma once
// Another process in a test: a tool or an independent peer, started with its standard output on
// a pipe, read line by line, killed at the moment the test chooses.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace tsl::sync::testing {

// A program with its standard output on a pipe; it is killed and reaped when dropped.
class ChildProcess {
 public:
  ChildProcess(const std::string& program, std::vector<std::string> arguments) {
    int out[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);  // only the child's dup of it stays open there
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_.reset(::fdopen(out[0], "r"));
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    kill();
    wait();
  }

  std::string line() {
    char buffer[512] = {};
    if (std::fgets(buffer, sizeof buffer, out_.get()) == nullptr) return "";
    std::string text(buffer);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  void kill() {
    if (!reaped_) ::kill(pid_, SIGKILL);
  }

  // The wait status once it has ended.
  int wait() {
    if (!reaped_) {
      ::waitpid(pid_, &status_, 0);
      reaped_ = true;
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::unique_ptr<FILE, int (*)(FILE*)> out_{nullptr, &std::fclose};
  int status_ = 0;
  bool reaped_ = false;
};

}  // namespace tsl::sync::testing
