#pragma once
// All-or-nothing changes: "BEGIN DEFERRED", the body's Store calls, "COMMIT"; rolled back when the
// body or the COMMIT fails, unless SQLite has already rolled back by itself. Begun while another
// is open on the connection, a change is a savepoint of it: undone alone on its failure, committed
// only with the outermost one, so a caller can gather many changes into one commit.
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/result.h"
#include "db/connection.h"
#include "db/store.h"

namespace tsl::db {

// The Store operations on a connection while a transaction is open on it. It borrows the
// connection for its whole life: nothing else may use the connection meanwhile.
class Transaction final : public Store {
 public:
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

 private:
  friend Result<void> run_transaction(Connection& connection,
                                      const std::function<Result<void>(Transaction&)>& body);
  explicit Transaction(Connection& connection) : connection_(connection) {}
  Connection& store_connection() override { return connection_; }

  Connection& connection_;
};

// The body between BEGIN and COMMIT; answers nothing or the first error text, unchanged.
Result<void> run_transaction(Connection& connection,
                             const std::function<Result<void>(Transaction&)>& body);

// The same for a body that answers a value (any Result<T>): the value once the COMMIT succeeded.
template <class Body>
std::invoke_result_t<Body&, Transaction&> with_transaction(Connection& connection, Body&& body) {
  using Answer = std::invoke_result_t<Body&, Transaction&>;
  if constexpr (std::is_same_v<Answer, Result<void>>) {
    return run_transaction(connection, body);
  } else {
    std::optional<Answer> answer;
    auto ran = run_transaction(connection, [&](Transaction& tx) -> Result<void> {
      answer.emplace(body(tx));
      if (!*answer) return answer->failure();
      return {};
    });
    if (!ran) return ran.failure();
    return std::move(*answer);
  }
}

}  // namespace tsl::db
