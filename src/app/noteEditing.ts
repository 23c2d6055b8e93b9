// The root's handlers of the note editor: the open note's edits, the checkpoint button, the
// snapshot a conversion keeps first, the auto-checkpoint switch, the editor mode with the marker carried between the two editors, the
// raw highlight request, the view position per mode and the breadcrumbs.
import { computed, ref, shallowRef } from "vue";
import { backendApi } from "../api/backendApi";
import { errorText } from "../api/errorMarkers";
import type { EditorMode } from "../editor/noteTextEditor";
import { t } from "../i18n/messages";
import type { NoteWorkspace } from "../notes/noteWorkspace";

export interface NoteEditingHooks {
  /** The shown editor's cross-mode marker, or null; asked just before the mode changes. */
  crossModeMarker: () => string | null;
}

type Position = Record<string, unknown>;

function positionOf(viewState: string): Position {
  try {
    const position = (JSON.parse(viewState) as { position?: unknown } | null)?.position;
    return position !== null && typeof position === "object" && !Array.isArray(position) ? (position as Position) : {};
  } catch {
    return {};
  }
}

/** The view state text with its position member replaced; a text that is no JSON record gives way. */
function withPosition(viewState: string, position: Position): string {
  try {
    const record = JSON.parse(viewState) as unknown;
    if (record !== null && typeof record === "object" && !Array.isArray(record)) return JSON.stringify({ ...record, position });
  } catch {
    // falls through: replaced by a record of the position alone
  }
  return JSON.stringify({ position });
}

export function createNoteEditing(workspace: NoteWorkspace, hooks: NoteEditingHooks) {
  const mode = ref<EditorMode>("milkdown");
  const historyBusy = ref(false);
  const crossModeMarker = ref<string | null>(null);
  const highlightWords = shallowRef<string[] | null>(null);

  function setTitle(title: string): void {
    const open = workspace.openNote.value;
    if (!open) return;
    open.title = title;
    workspace.edited.value = true;
  }

  function setContent(content: string): void {
    const open = workspace.openNote.value;
    if (!open) return;
    open.content = content;
    workspace.edited.value = true;
  }

  /** A mode switch is no save point: the text stays in the open note until the next one. */
  function setMode(next: EditorMode): void {
    if (next === mode.value) return;
    crossModeMarker.value = hooks.crossModeMarker();
    mode.value = next;
  }

  function requestRawHighlight(words: string[]): void {
    highlightWords.value = words;
    setMode("raw");
  }

  /** Runs one history action at a time; while one runs the others do nothing. */
  async function withHistoryBusy(action: () => Promise<void>): Promise<void> {
    if (!workspace.openNote.value || historyBusy.value) return;
    historyBusy.value = true;
    try {
      await action();
    } finally {
      historyBusy.value = false;
    }
  }

  /** The open note saved and its text kept as a snapshot; false, after telling the user, when that failed. */
  async function keepSnapshot(): Promise<boolean> {
    const open = workspace.openNote.value;
    if (!open) return false;
    const { id, history_id: historyId } = open;
    try {
      await workspace.saveOpenNote();
      await backendApi.createNoteSnapshot(id);
      await backendApi.getNoteSnapshots(historyId);
      await workspace.readLastCheckpoint(historyId);
      return true;
    } catch (error) {
      window.alert(t("app.errors.checkpointFailed", { message: errorText(error) }));
      return false;
    }
  }

  const checkpoint = () => withHistoryBusy(async () => void (await keepSnapshot()));

  // A failure is left to the global error handling; the switch keeps the stored value.
  const setAutoCheckpointEnabled = (enabled: boolean) =>
    withHistoryBusy(async () => {
      const id = workspace.openNote.value!.id;
      await backendApi.setNoteAutoCheckpointEnabled(id, enabled);
      if (workspace.openNote.value?.id === id) workspace.openNote.value.auto_checkpoint_enabled = enabled;
      workspace.patchNote(id, { auto_checkpoint_enabled: enabled });
    });

  async function positionChange(editorMode: EditorMode, noteId: string, at: number): Promise<void> {
    const open = workspace.openNote.value;
    // A note of a vault that has since been closed or switched away from keeps no position.
    if (open?.id !== noteId && !workspace.store.get(noteId)) return;
    const note = open?.id === noteId ? open : await backendApi.getNote(noteId);
    if (!note) return;
    const stored = positionOf(note.view_state);
    if (stored[editorMode] === at) return;
    const position = { ...stored, [editorMode]: at };
    await backendApi.updateNoteViewPosition(noteId, position);
    const current = workspace.openNote.value;
    if (current?.id === noteId) current.view_state = withPosition(current.view_state, position);
    // The list entry stays the last state known to be stored, as the backend wrote it.
    const written = await backendApi.getNote(noteId);
    if (written) workspace.keepViewState(noteId, written.view_state);
  }

  /** The open note's ancestors, root first, with the titles the list holds. */
  const breadcrumbs = computed(() => {
    const open = workspace.openNote.value;
    if (!open) return [];
    // Read again at every change of the list, which costs the chain's length alone.
    void workspace.notes.value;
    return workspace.store
      .ancestorIds(open.id)
      .reverse()
      .map((id) => ({ id, title: workspace.store.get(id)!.title }));
  });

  return {
    mode,
    historyBusy,
    crossModeMarker,
    highlightWords,
    setTitle,
    setContent,
    setMode,
    requestRawHighlight,
    checkpoint,
    keepSnapshot,
    setAutoCheckpointEnabled,
    positionChange,
    breadcrumbs,
    consumeCrossModeMarker: () => void (crossModeMarker.value = null),
    consumeHighlightWords: () => void (highlightWords.value = null),
  };
}

export type NoteEditing = ReturnType<typeof createNoteEditing>;
