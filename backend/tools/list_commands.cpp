// Prints the command table as JSON, one row per name with its argument keys, for the check that
// the page's command wrappers and the backend's rows agree.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "json/writer.h"

int main() {
  std::vector<tsl::dispatch::Command> table = tsl::app::command_table();
  std::ranges::sort(table, {}, &tsl::dispatch::Command::name);
  std::string out = "[";
  for (const tsl::dispatch::Command& command : table) {
    if (out.size() > 1) out += ",\n";
    out += "{\"name\":";
    tsl::json::append_string(command.name, out);
    out += ",\"args\":[";
    for (std::size_t i = 0; i < command.args.size(); ++i) {
      if (i > 0) out += ',';
      out += "{\"key\":";
      tsl::json::append_string(command.args[i].key, out);
      out += command.args[i].optional ? ",\"optional\":true}" : ",\"optional\":false}";
    }
    out += "]}";
  }
  out += "]\n";
  std::fputs(out.c_str(), stdout);
  return 0;
}
