#pragma once
// The argument object of one invoke, read key by key. Every failure is already worded as the
// page receives it: "invalid args `{key}` for command `{name}`: {reason}".
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/content.h"
#include "json/record.h"

namespace tsl::dispatch {

// What the shell hands over for one call.
struct Invoke {
  std::string name;
  std::string args = "{}";     // the JSON text of the argument object
  bool bytes_payload = false;  // the shell carried raw bytes in place of the object
};

class Args {
 public:
  // The reader's text when `invoke.args` is not JSON. A value that is not an object has no
  // members, so every key of it is missing.
  static Result<Args> parse(const Invoke& invoke);

  // The arguments' texts are zeroed once the command is done with them.
  ~Args() { json::wipe_content(object_); }
  Args(Args&&) = default;
  Args& operator=(Args&&) = default;

  // Absent: the missing-key reason; null is a value of the wrong kind unless T is json::Value.
  template <class T>
  Result<T> required(std::string_view key) const {
    const json::Content* member = find(key);
    if (member == nullptr) return missing(key);
    auto read = json::parse<T>(*member);
    if (!read) return invalid(key, read.error());
    return std::move(*read);
  }

  // Absent and null are both none.
  template <class T>
  Result<std::optional<T>> optional(std::string_view key) const {
    const json::Content* member = find(key);
    if (member == nullptr) {
      if (bytes_payload_) return missing(key);
      return std::optional<T>();
    }
    auto read = json::parse<std::optional<T>>(*member);
    if (!read) return invalid(key, read.error());
    return std::move(*read);
  }

 private:
  Args(std::string_view command, json::Content object, bool bytes_payload)
      : command_(command), object_(std::move(object)), bytes_payload_(bytes_payload) {}

  // The member of that key (the last one when the key repeats), or null for none.
  const json::Content* find(std::string_view key) const;
  // The missing-key reason, or the bytes-payload one when there is no object at all.
  Failure missing(std::string_view key) const;
  Failure invalid(std::string_view key, std::string_view reason) const;

  std::string command_;
  json::Content object_;
  bool bytes_payload_;
};

}  // namespace tsl::dispatch
