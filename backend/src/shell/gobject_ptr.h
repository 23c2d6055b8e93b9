#pragma once
// One reference to a GObject, dropped when the holder goes.
#include <memory>

#include <glib-object.h>

namespace tsl::shell {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

}  // namespace tsl::shell
