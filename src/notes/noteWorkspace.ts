// The notes the window shows: the flat list in the backend's order, the tags and templates, the
// selected note and the open note with its save. The list is held in a store that changes the
// entries a change touches and nothing else, and that no deep watching walks.
import { ref, shallowRef } from "vue";
import { backendApi } from "../api/backendApi";
import { isSyncRunning } from "../api/errorMarkers";
import type { Note } from "../api/commands/notes";
import type { Tag, Template } from "../api/commands/tags";
import type { ExpandState } from "../settings/expandState";
import { afterCreate, type ListUpdate } from "./listUpdates";
import { createNoteStore } from "./noteStore";

// Beyond this many notes to read back, reading the whole list is the cheaper way.
const maxReadBack = 200;
// A quick walk through the tree reads no checkpoint time for the notes it passes.
const checkpointReadDelayMs = 400;

/** The current time as the backend writes times: seconds, no milliseconds. */
function utcNow(): string {
  return new Date().toISOString().replace(/\.\d{3}Z$/, "Z");
}

export interface WorkspaceHooks {
  /** After a note was selected: the focused layout shows the note screen. */
  selected: () => void;
  /** Before a save: the shown editor hands over what it has not reported yet. */
  flushEditor?: () => void;
  /** The shown editor takes a text changed elsewhere in place; false when it cannot. */
  replaceEditorText?: (content: string) => boolean;
  /** Sync runs: while one, or the reload after it, is under way, a save waits for its end. */
  sync?: { busy: () => boolean; whenSettled: () => Promise<void> };
}

export function createNoteWorkspace(expand: ExpandState, hooks: WorkspaceHooks) {
  const store = createNoteStore();
  const notes = store.notes;
  const tags = shallowRef<Tag[]>([]);
  const templates = shallowRef<Template[]>([]);
  const selectedId = ref<string | null>(null);
  const openNote = ref<Note | null>(null);
  /** The open note's title or text changed since it was opened. */
  const edited = ref(false);
  /** The open note holds text that a sync run kept from being stored; it is stored when the run ends. */
  const saveWaiting = ref(false);
  /** When the open note's newest snapshot was taken; null when unknown or none. */
  const lastCheckpointAt = ref<string | null>(null);
  /** Raised whenever the open note's text is replaced from outside the editor, which rebuilds it. */
  const restoreVersion = ref(0);
  let checkpointRead: ReturnType<typeof setTimeout> | null = null;
  /** The open note's write under way, if any. */
  let writing: { id: string; title: string; content: string; done: Promise<void> } | null = null;
  // Raised by every selection and every clearing, so that a late get_note opens nothing.
  let selections = 0;

  async function reloadNotes(): Promise<void> {
    store.load(await backendApi.getAllNotes());
  }

  /** Tags, templates and notes, in this order. */
  async function reloadAll(): Promise<void> {
    tags.value = await backendApi.getTags();
    templates.value = await backendApi.getTemplates();
    await reloadNotes();
  }

  /** Applies a structural change, reading back only the notes the backend stamped anew. */
  async function applyListUpdate(update: ListUpdate): Promise<void> {
    if (update.stamped.length > maxReadBack) return reloadNotes();
    const records = await Promise.all(update.stamped.map((id) => backendApi.getNote(id)));
    if (records.some((record) => record === null)) return reloadNotes();
    const read = new Map((records as Note[]).map((record) => [record.id, record]));
    store.remove(update.remove);
    store.put([...update.put.filter((note) => !read.has(note.id)), ...read.values()]);
  }

  /** A note the backend has just created joins the list. */
  function addCreated(id: string): Promise<void> {
    return applyListUpdate(afterCreate(id));
  }

  /** The list entry of that id with some fields replaced. */
  function patchNote(id: string, fields: Partial<Note>): void {
    store.patch(id, fields);
  }

  /**
   * The stored view state of a listed note, set in place: no reader of the list shows it, and
   * replacing the list would rebuild the whole tree at every note switch.
   */
  function keepViewState(id: string, viewState: string): void {
    const entry = store.get(id);
    if (entry) entry.view_state = viewState;
  }

  function clearSelection(): void {
    cancelCheckpointRead();
    selections += 1;
    selectedId.value = null;
    openNote.value = null;
    edited.value = false;
    saveWaiting.value = false;
  }

  function cancelCheckpointRead(): void {
    if (checkpointRead !== null) clearTimeout(checkpointRead);
    checkpointRead = null;
  }

  /** The open note's newest snapshot time, kept only while that note is still open. */
  async function readLastCheckpoint(historyId: string): Promise<void> {
    const at = await backendApi.getLatestSnapshotCreatedAt(historyId);
    if (openNote.value?.history_id === historyId) lastCheckpointAt.value = at;
  }

  function scheduleCheckpointRead(historyId: string): void {
    cancelCheckpointRead();
    lastCheckpointAt.value = null;
    checkpointRead = setTimeout(() => {
      checkpointRead = null;
      readLastCheckpoint(historyId).catch((error: unknown) => {
        console.error("[tessaline] Failed to read the last checkpoint time:", error);
      });
    }, checkpointReadDelayMs);
  }

  /** Nothing of a vault stays on screen: the list, the tags and templates, the selection. */
  function clearAll(): void {
    clearSelection();
    store.load([]);
    tags.value = [];
    templates.value = [];
  }

  /**
   * Writes the open note's title and text when they differ from the list's copy. While a sync run
   * holds the vault the text stays in the open note and is written when the run has ended.
   */
  async function saveOpenNote(): Promise<void> {
    hooks.flushEditor?.();
    const noteId = openNote.value?.id;
    for (;;) {
      const open = openNote.value;
      if (!open || open.id !== noteId) return;
      const entry = store.get(open.id);
      if (entry && entry.title === open.title && entry.content === open.content) {
        saveWaiting.value = false;
        return;
      }
      if (hooks.sync?.busy()) {
        saveWaiting.value = true;
        await hooks.sync.whenSettled();
        continue;
      }
      try {
        await writeOnce(open);
        saveWaiting.value = false;
        return;
      } catch (error) {
        if (!hooks.sync || !isSyncRunning(error)) throw error;
        saveWaiting.value = true;
        await hooks.sync.whenSettled();
      }
    }
  }

  async function writeOnce(open: Note): Promise<void> {
    const { id, title, content, history_id: historyId } = open;
    // The same text already on its way is stored by that write; a second one would change nothing
    // in the vault but stamp the list entry with a later time than the backend's.
    if (writing && writing.id === id && writing.title === title && writing.content === content) return writing.done;
    const write = { id, title, content, done: writeOpenNote(id, title, content, historyId) };
    writing = write;
    try {
      await write.done;
    } finally {
      if (writing === write) writing = null;
    }
  }

  async function writeOpenNote(id: string, title: string, content: string, historyId: string): Promise<void> {
    const tookCheckpoint = await backendApi.updateNote(id, title, content);
    if (store.get(id)) patchNote(id, { title, content, updated_at: utcNow() });
    else await reloadNotes();
    if (tookCheckpoint && openNote.value?.id === id) await readLastCheckpoint(historyId);
  }

  /**
   * Stores a note's text rewritten from outside the editor (the open note's edits are saved
   * first by the caller): the list takes it, and the open note takes it too, its editor rebuilt
   * from it, so that the editor's older text never writes over it.
   */
  async function writeNoteText(id: string, content: string): Promise<void> {
    const entry = store.get(id);
    const open = openNote.value?.id === id ? openNote.value : null;
    const title = open?.title ?? entry?.title;
    if (title === undefined) return;
    const tookCheckpoint = await backendApi.updateNote(id, title, content);
    if (entry) patchNote(id, { content, updated_at: utcNow() });
    const current = openNote.value;
    if (current?.id !== id) return;
    current.content = content;
    restoreVersion.value += 1;
    if (tookCheckpoint) await readLastCheckpoint(current.history_id);
  }

  async function selectNote(id: string): Promise<void> {
    // The last selection asked for wins, whichever save ends first.
    const request = ++selections;
    const leaving = openNote.value;
    if (leaving) {
      await saveOpenNote();
      if (leaving.id !== id && edited.value) {
        backendApi.gcNoteBlobs(leaving.history_id).catch((error: unknown) => {
          console.error("[tessaline] Failed to garbage-collect note blobs on switch:", error);
        });
      }
    }
    if (request !== selections) return;
    selectedId.value = id;
    cancelCheckpointRead();
    lastCheckpointAt.value = null;
    for (const ancestor of store.ancestorIds(id)) expand.forceExpand(ancestor);
    edited.value = false;
    const note = await backendApi.getNote(id);
    if (request !== selections) return;
    openNote.value = note;
    if (note) scheduleCheckpointRead(note.history_id);
    hooks.selected();
  }

  return {
    store,
    notes,
    tags,
    templates,
    selectedId,
    openNote,
    edited,
    saveWaiting,
    lastCheckpointAt,
    restoreVersion,
    readLastCheckpoint,
    reloadNotes,
    reloadAll,
    applyListUpdate,
    addCreated,
    patchNote,
    keepViewState,
    clearSelection,
    clearAll,
    saveOpenNote,
    writeNoteText,
    selectNote,
    /** How many selections were asked for so far. */
    selectionCount: () => selections,
    /** The shown editor hands over what it has not reported yet. */
    flushEditor: () => hooks.flushEditor?.(),
    replaceEditorText: (content: string) => hooks.replaceEditorText?.(content) ?? false,
  };
}

export type NoteWorkspace = ReturnType<typeof createNoteWorkspace>;
