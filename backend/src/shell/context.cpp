/*
 * Assembles the application's constant description, either directly on the caller's stack or on a
 * short-lived thread with a larger one. The threaded way calls the same builder, so both give
 * equal values.
 */
#include "shell/context.h"

#include <pthread.h>

#include <cstring>

#include "base/app_identity.h"
#include "config/data_dir.h"

namespace tsl::shell {

namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

#ifdef TSL_DEV_SERVER
constexpr std::string_view kContentAddress = "http://localhost:1420/";
#else
constexpr std::string_view kContentAddress = "tessaline://localhost/index.html";
#endif

// Thread entry: the result goes into the caller's object through the pointer, so the thread's
// return value is unused.
void* build_context(void* out) {
  *static_cast<AppContext*>(out) = generated_context();
  return nullptr;
}

}  // namespace

AppContext generated_context() {
  return AppContext{
      .product_name = kProductName,
      .version = kAppVersion,
      .identifier = config::kAppIdentifier,
      .main_window = {.label = "main",
                      .title = kProductName,
                      .content_address = kContentAddress,
                      .width = 800,
                      .height = 600,
                      .proxy_url = "http://127.0.0.1:9/"},
      .content_security_policy = kContentSecurityPolicy,
      .assets = embedded_assets(),
  };
}

Result<AppContext> generated_context_on_large_stack() {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0) {
    return fail("unable to create thread with 8MiB stack: {}", std::strerror(error));
  }
  AppContext context{};
  pthread_t thread;
  // Pthread calls return their error number instead of setting errno. A refused stack size skips
  // the creation, and both failures share the return below, after the attributes are destroyed.
  int error = pthread_attr_setstacksize(&attributes, kContextStackBytes);
  if (error == 0) error = pthread_create(&thread, &attributes, build_context, &context);
  pthread_attr_destroy(&attributes);
  if (error != 0) return fail("unable to create thread with 8MiB stack: {}", std::strerror(error));
  // The thread writes into this function's local, so the join must come before the return: it
  // keeps the object alive and makes the finished write visible here.
  pthread_join(thread, nullptr);
  return context;
}

}  // namespace tsl::shell
