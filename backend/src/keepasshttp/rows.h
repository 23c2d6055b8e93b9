#pragma once
// The secret reference rows, resolved through KeePassHTTP.
#include <vector>

#include "dispatch/command.h"
#include "keepasshttp/transport.h"

namespace tsl::keepasshttp {

// `keepass` is where the KeePassHTTP plug-in listens; tests point it at a stand-in.
void add_rows(std::vector<dispatch::Command>& table, const Endpoint& keepass = {});

}  // namespace tsl::keepasshttp
