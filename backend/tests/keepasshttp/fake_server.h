#pragma once
// The Python stand-in for the KeePassHttp plug-in (fake_keepass.py), run as a child process on a
// free loopback port for one test, and the credential the tests pair with beforehand.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "keepasshttp/transport.h"
#include "support/temp_dir.h"

extern char** environ;

namespace tsl::testing {

inline constexpr const char* kPython = "/usr/bin/python3";
inline constexpr const char* kFakeKeepass = TSL_TESTS_DIR "/keepasshttp/fake_keepass.py";

// A paired credential the fake knows from its start: id "tessaline-test", key bytes 1 to 32.
inline constexpr std::string_view kTestId = "tessaline-test";
inline constexpr std::string_view kTestKey = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";
inline std::string test_credential_text() { return std::string(kTestId) + ":" + std::string(kTestKey); }

// Whether Debian's interpreter with python3-cryptography is there to run the fake.
inline bool fake_keepass_available() {
  static const bool available =
      std::system((std::string(kPython) +
                   " -c 'import cryptography.hazmat.primitives.ciphers' >/dev/null 2>&1")
                      .c_str()) == 0;
  return available;
}

#define TSL_SKIP_WITHOUT_FAKE_KEEPASS()                                                        \
  if (!::tsl::testing::fake_keepass_available())                                               \
  GTEST_SKIP() << ::tsl::testing::kPython << " with python3-cryptography is needed for the " \
                                             "fake KeePassHttp server"

// A port nothing listens on at the moment of asking.
inline std::uint16_t free_loopback_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "no free loopback port";
  }
  close(fd);
  return ntohs(address.sin_port);
}

// An endpoint on `port` with time-outs short enough for a test that waits for one.
inline keepasshttp::Endpoint test_endpoint(std::uint16_t port) {
  keepasshttp::Endpoint endpoint;
  endpoint.port = port;
  endpoint.header_timeout = std::chrono::milliseconds(5'000);
  endpoint.body_timeout = std::chrono::milliseconds(5'000);
  return endpoint;
}

class FakeKeePass {
 public:
  // `config` is the fake's JSON configuration; the test association is added to it.
  explicit FakeKeePass(std::string_view config_members = "") : port_(free_loopback_port()) {
    std::ofstream(dir_ / "config.json")
        << R"({"associations":{")" << kTestId << R"(":")" << kTestKey << R"("})"
        << (config_members.empty() ? "" : ",") << config_members << "}";
    // Its standard input stays open as long as this process lives; its output says "ready".
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe failed";
    stdin_ = in[1];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string port = std::to_string(port_);
    const std::string config = (dir_ / "config.json").string();
    const std::string log = log_path();
    std::vector<char*> argv{const_cast<char*>(kPython), const_cast<char*>(kFakeKeepass),
                            const_cast<char*>(port.c_str()), const_cast<char*>(config.c_str()),
                            const_cast<char*>(log.c_str()), nullptr};
    if (posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ) != 0) {
      ADD_FAILURE() << "could not start the fake KeePassHttp server";
    }
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    // It prints "ready" once it listens; an early exit closes the pipe instead.
    char line[16] = {};
    FILE* from = fdopen(out[0], "r");
    if (from == nullptr || std::fgets(line, sizeof line, from) == nullptr ||
        std::string_view(line) != "ready\n") {
      ADD_FAILURE() << "the fake KeePassHttp server did not start";
    }
    if (from != nullptr) std::fclose(from);
  }
  FakeKeePass(const FakeKeePass&) = delete;
  FakeKeePass& operator=(const FakeKeePass&) = delete;
  ~FakeKeePass() {
    close(stdin_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  std::uint16_t port() const { return port_; }
  keepasshttp::Endpoint endpoint() const { return test_endpoint(port_); }

  // The requests it accepted, one JSON line each: {"RequestType": …[, "entry": …]}.
  std::vector<std::string> requests() const {
    std::vector<std::string> lines;
    std::ifstream in(log_path());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::string log_path() const { return (dir_ / "requests.jsonl").string(); }

  TempDir dir_;
  std::uint16_t port_;
  int stdin_ = -1;
  pid_t pid_ = -1;
};

}  // namespace tsl::testing
