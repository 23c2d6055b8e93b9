#pragma once
// The two sources a record is read from: JSON input, and a value already buffered as Content.
// Both answer the same calls, so one declaration of a record reads from either. A failed call
// leaves its error in the source and answers false; the first error is the one reported.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "json/content.h"

namespace tsl::json {

class Value;
class Record;
class Union;
class Choice;

// Reads JSON from bytes, refusing strings that are not valid UTF-8. At most 127 arrays and
// objects may be open at once; a value that is skipped does not count.
class Reader {
 public:
  // The input must outlive the reader.
  explicit Reader(std::span<const std::uint8_t> input);
  // The scratch buffer may hold a string's plaintext: zeroed here.
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // After the value only white space may follow, else "trailing characters".
  bool finish();
  // "{} at line {} column {}": the message and where the reader stood.
  std::string error_text() const;

  bool read(bool& out);
  bool read(std::uint8_t& out);
  bool read(std::uint16_t& out);
  bool read(std::uint32_t& out);
  bool read(std::uint64_t& out);
  bool read(std::int64_t& out);
  bool read(std::string& out);
  bool read(Value& out);
  bool read(Content& out);
  // Consumes a null and says so; anything else is left for the inner type.
  bool read_null(bool& is_null);

  struct Seq {
    bool first = true;
  };
  bool begin_seq(Seq& seq, std::string_view expecting);
  bool next_element(Seq& seq, bool& more);
  bool end_seq(Seq& seq, bool ok);

  struct Map {
    bool first = true;
  };
  bool begin_map(Map& map, std::string_view expecting);
  // The next member's name with its colon read; `more` is false at the closing brace.
  bool next_entry(Map& map, bool& more, std::string& key);
  bool end_map(Map& map, bool ok);

  // A sequence that ended before its fixed length.
  bool fail_length(std::size_t length, std::string_view expecting);

  bool read_record(const Record& record, void* out);
  bool read_union(const Union& tagged, void* out);
  bool read_choice(const Choice& choice, std::size_t& index);

 private:
  friend class Scanner;
  std::span<const std::uint8_t> input_;
  std::size_t index_ = 0;
  int remaining_depth_ = 128;
  std::string scratch_;  // a string's bytes once it held an escape; grows only by hand, wiped
  std::string nesting_;  // the open brackets of a value being skipped
  std::string error_;
  bool failed_ = false;
  bool positioned_ = false;
  std::size_t error_index_ = 0;
};

// Reads from a buffered value. Its errors carry no position: a reader that buffered the value
// gives them the place where it stands.
class ContentReader {
 public:
  // The content must outlive the reader.
  explicit ContentReader(const Content& root) : node_(&root) {}
  ContentReader(const ContentReader&) = delete;
  ContentReader& operator=(const ContentReader&) = delete;

  const std::string& error() const { return error_; }

  bool read(bool& out);
  bool read(std::uint8_t& out);
  bool read(std::uint16_t& out);
  bool read(std::uint32_t& out);
  bool read(std::uint64_t& out);
  bool read(std::int64_t& out);
  bool read(std::string& out);
  bool read(Value& out);
  bool read(Content& out);
  bool read_null(bool& is_null);

  struct Seq {
    const Content::Seq* items = nullptr;
    std::size_t next = 0;
    std::string_view expecting;  // what a wrong length is measured against
  };
  bool begin_seq(Seq& seq, std::string_view expecting);
  bool next_element(Seq& seq, bool& more);
  bool end_seq(Seq& seq, bool ok);

  struct Map {
    const Content::Map* items = nullptr;
    std::size_t next = 0;
  };
  bool begin_map(Map& map, std::string_view expecting);
  bool next_entry(Map& map, bool& more, std::string& key);
  bool end_map(Map& map, bool ok);

  bool fail_length(std::size_t length, std::string_view expecting);

  bool read_record(const Record& record, void* out);
  bool read_union(const Union& tagged, void* out);
  bool read_choice(const Choice& choice, std::size_t& index);

 private:
  bool fail(std::string text);
  template <class T>
  bool read_integer(T& out, std::string_view type);

  const Content* node_;  // what the next read reads
  std::string error_;
  bool failed_ = false;
};

}  // namespace tsl::json
