// A small backend in memory for tests of the page's flows: vault files (plain or sealed), the
// notes of each, and the file dialogs answered from a queue. It follows the commands' contracts as
// the page relies on them, not the backend's code; every call is recorded.
import type { CommandArgs } from "../api/bridge";
import type { Note } from "../api/commands/notes";
import { installFakeBridge, type RecordedCall } from "./fakeBridge";
import { note as makeNote } from "./notes";

interface FakeVault {
  passphrase: string | null;
  notes: Note[];
}

export interface FakeSnapshot {
  historyId: string;
  created: string;
  kind: "manual" | "auto";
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
  now: string;
  notes(): Note[];
  names(): string[];
}

export const defaultVaultPath = "/data/tessaline.vault";
let idCounter = 0;

function byOrder(a: Note, b: Note): number {
  return a.sort_order - b.sort_order || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
}

export function installFakeBackend(notes: Note[] = []): FakeBackend {
  const vaults = new Map<string, FakeVault>([[defaultVaultPath, { passphrase: null, notes: [...notes] }]]);
  const backend: FakeBackend = {
    calls: [],
    vaults,
    state: { current: defaultVaultPath, locked: false, openError: null, vaultOpen: true },
    dialogAnswers: [],
    superseded: null,
    failNext: new Map(),
    snapshots: [],
    now: "2030-01-01T00:00:00Z",
    notes: () => [...(vaults.get(backend.state.current)?.notes ?? [])].sort(byOrder),
    names: () => backend.notes().map((n) => n.title),
  };
  const open = () => {
    if (!backend.state.vaultOpen || backend.state.locked) throw new Error("No database is open — pick or create one from the database menu");
    return vaults.get(backend.state.current)!;
  };
  const find = (id: unknown) => {
    const found = open().notes.find((n) => n.id === id);
    if (!found) throw new Error("Note not found");
    return found;
  };
  const autoTaken = new Set<string>();
  const snap = (n: Note, kind: FakeSnapshot["kind"]) =>
    backend.snapshots.push({ historyId: n.history_id, created: backend.now, kind, content: n.content });
  const stamp = (n: Note) => (n.updated_at = "2030-01-01T00:00:00Z");
  const switchTo = (path: string, passphrase: unknown, keepOnFailure: boolean) => {
    if (path === backend.state.current && !backend.state.locked && backend.state.vaultOpen) return path;
    const vault = vaults.get(path) ?? { passphrase: null, notes: [] };
    vaults.set(path, vault);
    if (vault.passphrase !== null && vault.passphrase !== passphrase) {
      if (!keepOnFailure) Object.assign(backend.state, { current: path, locked: true, vaultOpen: false });
      throw new Error("ENCRYPTED");
    }
    Object.assign(backend.state, { current: path, locked: false, vaultOpen: true });
    return path;
  };
  const place = (moving: Note, parent: string | null, sort: number) => {
    for (const n of open().notes) if (n !== moving && n.parent_id === parent && n.sort_order >= sort) n.sort_order += 1;
    Object.assign(moving, { parent_id: parent, sort_order: sort });
    stamp(moving);
  };
  const descendants = (id: string): string[] => {
    const below = open().notes.filter((n) => n.parent_id === id).map((n) => n.id);
    return below.flatMap((child) => [child, ...descendants(child)]);
  };

  const commands: Record<string, (args: CommandArgs) => unknown> = {
    init_database: () => ({
      locked: backend.state.locked,
      vaultOpen: backend.state.vaultOpen,
      openError: backend.state.openError,
    }),
    get_current_database_path: () => backend.state.current,
    get_default_database_path: () => defaultVaultPath,
    is_current_database_encrypted: () => backend.state.vaultOpen && vaults.get(backend.state.current)!.passphrase !== null,
    vault_exists: ({ path }) => vaults.has(path as string),
    switch_database: ({ newPath, passphrase }) => switchTo(newPath as string, passphrase, false),
    try_switch_database: ({ newPath, passphrase }) => {
      if (!vaults.has(newPath as string)) throw new Error("That vault's file is no longer where it was");
      return switchTo(newPath as string, passphrase, true);
    },
    create_new_vault: ({ path, passphrase }) => {
      if (vaults.has(path as string)) throw new Error("VAULT_NAME_CONFLICT");
      vaults.set(path as string, { passphrase: (passphrase as string | null) ?? null, notes: [] });
      Object.assign(backend.state, { current: path, locked: false, vaultOpen: true });
      return path;
    },
    save_database_as: ({ newPath }) => {
      const source = open();
      vaults.set(newPath as string, { passphrase: source.passphrase, notes: source.notes.map((n) => ({ ...n })) });
      backend.state.current = newPath as string;
      return newPath;
    },
    reencrypt_database: ({ newPath, passphrase }) => {
      const source = open();
      backend.superseded = { path: backend.state.current, was_encrypted: source.passphrase !== null };
      vaults.set(newPath as string, { passphrase: (passphrase as string | null) ?? null, notes: source.notes });
      backend.state.current = newPath as string;
      return newPath;
    },
    superseded_original_info: () => backend.superseded,
    remove_superseded_original: () => {
      if (backend.superseded) vaults.delete(backend.superseded.path);
      backend.superseded = null;
      return null;
    },
    get_tags: () => (open(), []),
    get_templates: () => (open(), []),
    get_all_notes: () => backend.notes().map((n) => ({ ...n })),
    get_note: ({ id }) => {
      const found = open().notes.find((n) => n.id === id);
      return found ? { ...found } : null;
    },
    create_note: ({ title, parentId }) => {
      const vault = open();
      if (parentId !== null && !vault.notes.some((n) => n.id === parentId)) throw new Error("Parent note not found");
      const siblings = vault.notes.filter((n) => n.parent_id === parentId).map((n) => n.sort_order);
      const created = makeNote(`n${++idCounter}`, null, siblings.length ? Math.max(...siblings) + 1 : 0, {
        title: title as string,
        parent_id: parentId as string | null,
      });
      vault.notes.push(created);
      return created.id;
    },
    // The automatic checkpoint: once per note in a session, of the text before the first change.
    update_note: ({ id, title, content }) => {
      const note = find(id);
      const changes = note.title !== title || note.content !== content;
      const takes = changes && note.auto_checkpoint_enabled && !autoTaken.has(note.id);
      if (takes) {
        autoTaken.add(note.id);
        snap(note, "auto");
      }
      Object.assign(note, { title, content });
      return takes;
    },
    create_note_snapshot: ({ noteId }) => (snap(find(noteId), "manual"), `snap${backend.snapshots.length}`),
    get_note_snapshots: ({ historyId }) => backend.snapshots.filter((s) => s.historyId === historyId),
    get_latest_snapshot_created_at: ({ historyId }) =>
      backend.snapshots.filter((s) => s.historyId === historyId).at(-1)?.created ?? null,
    set_note_auto_checkpoint_enabled: ({ noteId, enabled }) => {
      find(noteId).auto_checkpoint_enabled = enabled as boolean;
      return null;
    },
    update_note_view_position: ({ noteId, position }) => {
      const note = find(noteId);
      const state = JSON.parse(note.view_state) as Record<string, unknown>;
      note.view_state = JSON.stringify({ ...state, position });
      return null;
    },
    delete_note: ({ id }) => {
      const gone = find(id);
      const vault = open();
      for (const child of vault.notes.filter((n) => n.parent_id === id)) {
        child.parent_id = gone.parent_id;
        stamp(child);
      }
      vault.notes = vault.notes.filter((n) => n !== gone);
      return null;
    },
    delete_note_subtree: ({ id }) => {
      find(id);
      const gone = new Set([id as string, ...descendants(id as string)]);
      const vault = open();
      vault.notes = vault.notes.filter((n) => !gone.has(n.id));
      return gone.size;
    },
    move_note: ({ noteId, newParentId, newSortOrder }) => {
      place(find(noteId), newParentId as string | null, newSortOrder as number);
      return null;
    },
    move_note_as_leaf: ({ noteId, newParentId, newSortOrder }) => {
      const moving = find(noteId);
      for (const child of open().notes.filter((n) => n.parent_id === noteId)) {
        child.parent_id = moving.parent_id;
        stamp(child);
      }
      place(moving, newParentId as string | null, newSortOrder as number);
      return null;
    },
    update_note_leaf_color: ({ noteId, color }) => {
      find(noteId).leaf_color = color as string | null;
      return null;
    },
    update_note_color: ({ noteId, color, treatment }) => {
      Object.assign(find(noteId), { note_color: color, note_color_treatment: treatment });
      return null;
    },
    gc_note_blobs: () => 0,
    "plugin:dialog|open": () => backend.dialogAnswers.shift() ?? null,
    "plugin:dialog|save": () => backend.dialogAnswers.shift() ?? null,
  };

  const calls = installFakeBridge((name, args) => {
    const failure = backend.failNext.get(name);
    if (failure !== undefined) {
      backend.failNext.delete(name);
      throw new Error(failure);
    }
    const command = commands[name];
    if (command) return command(args ?? {});
    // What the shell answers for a command it does not know.
    if (!name.startsWith("plugin:") && name !== "log_frontend") throw new Error(`unknown command ${name}`);
    return null;
  });
  backend.calls = calls;
  return backend;
}
