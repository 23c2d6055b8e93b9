#pragma once
// Any JSON value, as a record member of that type holds it: objects keep their members sorted by
// name in byte order (a name given twice keeps its last value), integers stay exact.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tsl::json {

class Value;

// An object's members sorted by name, in one block: reading or dropping a large object costs one
// allocation instead of one per member, and lookups are a binary search.
class ObjectMembers {
 public:
  using value_type = std::pair<std::string, Value>;
  using const_iterator = std::vector<value_type>::const_iterator;

  ObjectMembers() = default;
  ObjectMembers(std::initializer_list<value_type> members);
  // Members in any order; of a name given twice the last is kept.
  explicit ObjectMembers(std::vector<value_type> members);

  // Defined below Value: a compiler may use the members' size as soon as it reads a body.
  const_iterator begin() const;
  const_iterator end() const;
  std::size_t size() const;
  bool empty() const;
  const_iterator find(std::string_view name) const;
  // Throws std::out_of_range for a name it does not hold, as a map's `at` does.
  const Value& at(std::string_view name) const;
  void insert_or_assign(std::string name, Value value);

  bool operator==(const ObjectMembers&) const;

 private:
  std::vector<value_type> members_;
};

class Value {
 public:
  using Array = std::vector<Value>;
  using Object = ObjectMembers;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  // Integers that are not negative are held unsigned, so equal numbers compare equal.
  template <std::integral I>
  requires(!std::same_as<I, bool>) Value(I i) {
    if constexpr (std::is_signed_v<I>) {
      if (i < 0) {
        data_ = static_cast<std::int64_t>(i);
        return;
      }
    }
    data_ = static_cast<std::uint64_t>(i);
  }
  Value(double f) : data_(f) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(Array a) : data_(std::move(a)) {}
  Value(Object o) : data_(std::move(o)) {}

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(data_); }
  // Each accessor gives the value when it is of that kind, else nothing.
  const bool* as_bool() const { return std::get_if<bool>(&data_); }
  const std::uint64_t* as_u64() const { return std::get_if<std::uint64_t>(&data_); }
  const std::int64_t* as_i64() const { return std::get_if<std::int64_t>(&data_); }
  const double* as_double() const { return std::get_if<double>(&data_); }
  const std::string* as_string() const { return std::get_if<std::string>(&data_); }
  const Array* as_array() const { return std::get_if<Array>(&data_); }
  const Object* as_object() const { return std::get_if<Object>(&data_); }
  Array* as_array() { return std::get_if<Array>(&data_); }
  Object* as_object() { return std::get_if<Object>(&data_); }

  using Data = std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string,
                            Array, Object>;
  const Data& data() const { return data_; }

  bool operator==(const Value&) const = default;

 private:
  Data data_ = nullptr;
};

inline ObjectMembers::const_iterator ObjectMembers::begin() const { return members_.begin(); }
inline ObjectMembers::const_iterator ObjectMembers::end() const { return members_.end(); }
inline std::size_t ObjectMembers::size() const { return members_.size(); }
inline bool ObjectMembers::empty() const { return members_.empty(); }

}  // namespace tsl::json
