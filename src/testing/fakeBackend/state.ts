// The state the fake backend's commands share: the vault files, the open one, the snapshots, and
// the helpers every feature's commands use.
import type { CommandArgs } from "../../api/bridge";
import type { Note } from "../../api/commands/notes";
import type { RecordedCall } from "../fakeBridge";

export interface FakeVault {
  passphrase: string | null;
  notes: Note[];
}

export interface FakeSnapshot {
  historyId: string;
  created: string;
  kind: "manual" | "auto" | "conflict";
  content: string;
}

export interface FakeBackend {
  calls: RecordedCall[];
  vaults: Map<string, FakeVault>;
  state: { current: string; locked: boolean; openError: string | null; vaultOpen: boolean };
  /** Answers of the next file dialogs, oldest first; null closes the dialog. */
  dialogAnswers: (string | null)[];
  superseded: { path: string; was_encrypted: boolean } | null;
  /** Commands that fail once with the text given. */
  failNext: Map<string, string>;
  /** Every snapshot taken, oldest first; `now` stamps the next one. */
  snapshots: FakeSnapshot[];
  /** The notes deleted and still recoverable, oldest deletion first. */
  deleted: Note[];
  /** The image blobs stored, by id, with their size in bytes. */
  blobs: Map<string, number>;
  now: string;
  notes(): Note[];
  names(): string[];
}

export type FakeCommands = Record<string, (args: CommandArgs) => unknown>;

/** What every feature's commands reach: the backend and the open vault's notes. */
export interface FakeContext {
  backend: FakeBackend;
  vaults: Map<string, FakeVault>;
  /** The open vault; throws the no-database text while none is usable. */
  open(): FakeVault;
  /** The open vault's note of that id; throws "Note not found". */
  find(id: unknown): Note;
  /** The backend's own update time on a note it changed. */
  stamp(note: Note): void;
  /** Takes a snapshot of the note's text as it is. */
  snap(note: Note, kind: FakeSnapshot["kind"]): void;
}

export function fakeContext(backend: FakeBackend): FakeContext {
  const { vaults } = backend;
  const open = () => {
    if (!backend.state.vaultOpen || backend.state.locked) throw new Error("No database is open — pick or create one from the database menu");
    return vaults.get(backend.state.current)!;
  };
  return {
    backend,
    vaults,
    open,
    find(id) {
      const found = open().notes.find((n) => n.id === id);
      if (!found) throw new Error("Note not found");
      return found;
    },
    stamp: (n) => void (n.updated_at = "2030-01-01T00:00:00Z"),
    snap: (n, kind) => void backend.snapshots.push({ historyId: n.history_id, created: backend.now, kind, content: n.content }),
  };
}
