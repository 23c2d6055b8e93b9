#pragma once
// The blobs the page stored in this run of the application. A pasted image is linked only once
// the note's text is saved, so until the next start a sweep must not take it for an orphan.
#include <string_view>

namespace tsl::blobs {

// Ids as 32 lower-case hex digits.
void remember_stored_this_run(std::string_view id_hex);
bool stored_this_run(std::string_view id_hex);

}  // namespace tsl::blobs
