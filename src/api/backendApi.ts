// One wrapper per backend command. A wrapper sends its command's camelCase arguments, answers the
// backend's value and lets a rejection, carrying the backend's exact text, pass to its caller.
import { blobCommands } from "./commands/blobs";
import { historyCommands } from "./commands/history";
import { importApi } from "./commands/importExport";
import { noteCommands } from "./commands/notes";
import { secretCommands } from "./commands/secrets";
import { shellCommands } from "./commands/shell";
import { spellingCommands } from "./commands/spelling";
import { syncCommands } from "./commands/sync";
import { tagCommands } from "./commands/tags";
import { vaultCommands } from "./commands/vault";
import { viewStateCommands } from "./commands/viewState";

export const backendApi = {
  ...vaultCommands,
  ...noteCommands,
  ...viewStateCommands,
  ...historyCommands,
  ...blobCommands,
  ...tagCommands,
  ...shellCommands,
  ...importApi,
  ...syncCommands,
  ...spellingCommands,
  ...secretCommands,
};
