#include "base/fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include <gtest/gtest.h>

namespace tsl {
namespace {

// A pipe whose write end is handed to the code under test: the read end sees end-of-file exactly
// when every copy of the write end is closed.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    read_end = fds[0];
    write_end = fds[1];
  }
  ~Pipe() { ::close(read_end); }
  bool write_end_closed() const {
    ::fcntl(read_end, F_SETFL, O_NONBLOCK);
    char byte;
    return ::read(read_end, &byte, 1) == 0;
  }
};

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFd, CloseAnswersTheErrorOfABadDescriptor) {
  UniqueFd never_opened(-1);
  EXPECT_EQ(never_opened.close(), std::errc::bad_file_descriptor);

  Pipe pipe;
  UniqueFd fd(pipe.write_end);
  EXPECT_FALSE(fd.close());
  EXPECT_TRUE(pipe.write_end_closed());
  EXPECT_EQ(fd.get(), -1);
  // Given up by the first close: a second one closes nothing that a later open may have reused.
  EXPECT_EQ(fd.close(), std::errc::bad_file_descriptor);
}

TEST(UniqueFd, ClosesOnDestruction) {
  Pipe pipe;
  {
    UniqueFd fd(pipe.write_end);
    EXPECT_EQ(fd.get(), pipe.write_end);
    EXPECT_FALSE(pipe.write_end_closed());
  }
  EXPECT_TRUE(pipe.write_end_closed());
}

TEST(UniqueFd, MovingHandsOverTheOneClose) {
  Pipe first;
  Pipe second;
  UniqueFd moved_from(first.write_end);
  {
    UniqueFd moved_to(std::move(moved_from));
    EXPECT_EQ(moved_from.get(), -1);
    EXPECT_TRUE(is_open(first.write_end));

    UniqueFd replaced(second.write_end);
    replaced = std::move(moved_to);
    EXPECT_TRUE(second.write_end_closed());
    EXPECT_FALSE(first.write_end_closed());
  }
  EXPECT_TRUE(first.write_end_closed());
}

TEST(ErrnoText, IsTheSystemsText) {
  EXPECT_EQ(errno_text(ENOENT), "No such file or directory");
  EXPECT_EQ(errno_text(EACCES), "Permission denied");
}

}  // namespace
}  // namespace tsl
