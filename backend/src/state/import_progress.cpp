// The JSON form of the import progress the page polls.
#include "json/record.h"
#include "state/app_state.h"

namespace tsl {

const json::Record& json_record(const ImportProgress*) {
  static const json::Record record("struct ImportProgress", json::required("phase", &ImportProgress::phase),
                                   json::required("done", &ImportProgress::done),
                                   json::required("total", &ImportProgress::total));
  return record;
}

}  // namespace tsl
