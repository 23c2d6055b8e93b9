/*
 * Logs the start-up line and installs a terminate handler that logs the exception ending the
 * process before handing over to the handler it replaced. The description is made inside the
 * handler, while that exception is still the current one.
 */
#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

#include "base/app_identity.h"
#include "base/log.h"
#include "diagnostics/diagnostics.h"

namespace tsl::diagnostics {

namespace {

constexpr std::string_view kTarget = "tessaline_lib::diagnostics";

std::terminate_handler previous_handler = nullptr;

// __cxa_demangle allocates the name with malloc, so std::free releases it; a name it cannot
// demangle is given as it is.
std::string demangled(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

// The exception that is ending the program: its type and, for a standard one, its message.
std::string describe_current_exception() {
  const std::exception_ptr current = std::current_exception();
  // Asked of the ABI because a catch (...) block cannot name what it caught: an uncaught `throw 5`
  // is still logged with the type int.
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (!current || type == nullptr) return "terminate called without an active exception";
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    return demangled(*type) + ": " + e.what();
  } catch (...) {
  }
  return "uncaught exception of type " + demangled(*type);
}

[[noreturn]] void on_terminate() {
  log_failure(describe_current_exception());
  if (previous_handler != nullptr) previous_handler();
  // Reached with no previous handler or one that returned; a terminate handler must not return.
  std::abort();
}

}  // namespace

void log_failure(std::string_view description) { log::error(kTarget, "panic: {}", description); }

void log_startup_banner() {
  // Once per process: a second install would chain the hook to itself.
  static const bool installed = [] {
    previous_handler = std::set_terminate(on_terminate);
    return true;
  }();
  (void)installed;
  log::info(kTarget, "{} {} started", kProductName, kAppVersion);
}

}  // namespace tsl::diagnostics
