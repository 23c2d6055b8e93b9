#pragma once
// An owned file descriptor, whole-file reads and writes through one, and the text of an errno value.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>

namespace tsl {

// Closes its descriptor when destroyed; a negative one (a failed open) is held and never closed.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept;
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  // Closes now and answers the close's error: it can be the first report of a write the disk
  // refused. The descriptor is given up either way.
  std::error_code close();

 private:
  int fd_;
};

// Writes every byte, going on after interrupted or short writes; answers errno on failure.
std::error_code write_all(int fd, std::span<const std::uint8_t> bytes);

// Creates the file, or empties what it held, with the usual permissions of a user's document,
// writes every byte and closes it, so that a write-back the disk refused is reported too.
std::error_code write_document_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The whole file; none, with the error, when it cannot be opened or read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path, std::error_code& error);

// The system's text for an errno value, e.g. "No such file or directory".
std::string errno_text(int error);

}  // namespace tsl
