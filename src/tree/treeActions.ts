// What the application root does for the notes tree: create, move, delete and extract notes, and
// the two colour pop-overs. Structural changes run one after another, so that each applies its
// change to the list the one before it left.
import { reactive } from "vue";
import { backendApi } from "../api/backendApi";
import type { Note, NoteColorTreatment } from "../api/commands/notes";
import { reportError } from "../api/toasts";
import type { NoteWorkspace } from "../notes/noteWorkspace";
import { t } from "../i18n/messages";
import { askConfirm, askConfirmChoice } from "../popups/confirmStore";
import type { Rect } from "../popups/placePopup";
import type { ExpandState } from "../settings/expandState";
import type { SettingsRecord } from "../settings/settingsDefaults";
import { afterDelete, afterMove } from "../notes/listUpdates";
import { planMove, type DropPosition } from "./movePlan";
import { titleFromText } from "./titleFromText";

export interface MoveRequest {
  noteId: string;
  targetId: string | null;
  position: DropPosition;
}

export interface LeafColorPopover {
  active: boolean;
  noteId: string | null;
  anchorRect: Rect | null;
  currentColor: string | null;
}

export interface NoteColorPopover extends LeafColorPopover {
  currentTreatment: NoteColorTreatment | null;
}

const pointAt = (x: number, y: number): Rect => ({ left: x, top: y, right: x, bottom: y });

/** Runs each task after the one before it has ended, however that ended. */
function serially() {
  let last: Promise<unknown> = Promise.resolve();
  return <T>(task: () => Promise<T>): Promise<T> => {
    const next = last.then(task, task);
    last = next.catch(() => {});
    return next;
  };
}

export function createTreeActions(workspace: NoteWorkspace, expand: ExpandState, settings: SettingsRecord) {
  const { store } = workspace;
  const structural = serially();
  const untitled = () => t("app.untitledNoteTitle");

  async function create(text: string, parentId: string | null): Promise<void> {
    const title = text.trim() || untitled();
    const asked = workspace.selectionCount();
    const id = await structural(async () => {
      const created = await backendApi.createNote(title, parentId, settings.autoCheckpointNewNotesByDefault);
      await workspace.addCreated(created);
      return created;
    });
    // A note picked while this one was being made stays open.
    if (workspace.selectionCount() === asked) await workspace.selectNote(id);
    if (parentId !== null) expand.forceExpand(parentId);
  }

  function moveNote(request: MoveRequest): Promise<void> {
    return structural(async () => {
      const plan = planMove(store, request.noteId, request.targetId, request.position);
      if (!plan) return;
      const asLeaf = settings.treeActionMode === "leaf";
      const move = asLeaf ? backendApi.moveNoteAsLeaf : backendApi.moveNote;
      await move(request.noteId, plan.newParentId, plan.newSortOrder);
      await workspace.applyListUpdate(afterMove(store, request.noteId, plan, asLeaf));
      if (plan.newParentId !== null) expand.forceExpand(plan.newParentId);
    });
  }

  async function askToDelete(note: Note): Promise<{ confirmed: boolean; withSubtree: boolean }> {
    const below = store.descendantIds(note.id).length;
    const message = t("app.confirmDeleteNote", { title: note.title });
    if (below === 0) return { confirmed: await askConfirm(message, { destructive: true }), withSubtree: false };
    const answer = await askConfirmChoice(message, {
      destructive: true,
      optionLabel: t("app.deleteWithSubtreeOption", { n: below }, below),
      optionDefault: settings.treeActionMode === "branch",
    });
    return { confirmed: answer.confirmed, withSubtree: answer.option };
  }

  /** Answers whether the note went, so that lists of deleted notes can follow. */
  async function deleteNote(id: string): Promise<boolean> {
    const note = store.get(id);
    if (!note) return false;
    const { confirmed, withSubtree } = await askToDelete(note);
    if (!confirmed) return false;
    const open = workspace.openNote.value;
    const openGoes =
      open !== null && (open.id === id || (withSubtree && store.ancestorIds(open.id).includes(id)));
    if (openGoes) await workspace.saveOpenNote();
    const wasSelected = workspace.selectedId.value === id;
    const deleted = await structural(async () => {
      try {
        if (withSubtree) await backendApi.deleteNoteSubtree(id);
        else await backendApi.deleteNote(id);
      } catch (error) {
        reportError(t("app.errors.deleteNoteFailed"), error);
        await workspace.reloadNotes();
        return false;
      }
      await workspace.applyListUpdate(afterDelete(store, id, withSubtree));
      expand.removeNote(id);
      return true;
    });
    if (!deleted || !(wasSelected || openGoes)) return deleted;
    workspace.clearSelection();
    if (openGoes) {
      backendApi.gcNoteBlobs(note.history_id).catch((error: unknown) => {
        console.error("[tessaline] Failed to garbage-collect note blobs on delete:", error);
      });
    }
    if (note.parent_id !== null) await workspace.selectNote(note.parent_id);
    return true;
  }

  /** A piece of the open note's text becomes a sub-note of it; the open note stays selected. */
  async function extractSubnote(text: string): Promise<void> {
    const open = workspace.openNote.value;
    if (!open) return;
    await workspace.saveOpenNote();
    const title = titleFromText(text, untitled());
    await structural(async () => {
      const id = await backendApi.createNote(title, open.id, settings.autoCheckpointNewNotesByDefault);
      await backendApi.updateNote(id, title, text);
      await workspace.addCreated(id);
    });
    expand.forceExpand(open.id);
  }

  const leafColor = reactive<LeafColorPopover>({ active: false, noteId: null, anchorRect: null, currentColor: null });

  function openLeafColor(request: { noteId: string; x: number; y: number }): void {
    const note = store.get(request.noteId);
    Object.assign(leafColor, {
      active: true,
      noteId: request.noteId,
      anchorRect: pointAt(request.x, request.y),
      currentColor: note?.leaf_color ?? null,
    });
  }

  /** null inherits the parent's colour, the empty text shows none. */
  async function setLeafColor(color: string | null): Promise<void> {
    const noteId = leafColor.noteId;
    if (noteId === null) return;
    await backendApi.updateNoteLeafColor(noteId, color);
    workspace.patchNote(noteId, { leaf_color: color });
    leafColor.active = false;
  }

  const noteColor = reactive<NoteColorPopover>({
    active: false,
    noteId: null,
    anchorRect: null,
    currentColor: null,
    currentTreatment: null,
  });

  /** Opened by the note editor's colour button, below its left edge. */
  function openNoteColor(request: { noteId: string; x: number; y: number }): void {
    const note = store.get(request.noteId);
    Object.assign(noteColor, {
      active: true,
      noteId: request.noteId,
      anchorRect: pointAt(request.x, request.y),
      currentColor: note?.note_color ?? null,
      currentTreatment: (note?.note_color_treatment as NoteColorTreatment | null | undefined) ?? null,
    });
  }

  /** The pop-over stays open and shows the new values. */
  async function setNoteColor(color: string | null, treatment: NoteColorTreatment | null): Promise<void> {
    const noteId = noteColor.noteId;
    if (noteId === null) return;
    await backendApi.updateNoteColor(noteId, color, treatment);
    const fields = { note_color: color, note_color_treatment: treatment };
    workspace.patchNote(noteId, fields);
    const open = workspace.openNote.value;
    if (open?.id === noteId) Object.assign(open, fields);
    Object.assign(noteColor, { currentColor: color, currentTreatment: treatment });
  }

  return {
    createRoot: (text: string) => create(text, null),
    /** Only while a note is selected. */
    createSub: (text: string) => {
      const parentId = workspace.selectedId.value;
      return parentId === null ? Promise.resolve() : create(text, parentId);
    },
    moveNote,
    deleteNote,
    extractSubnote,
    leafColor,
    openLeafColor,
    pickLeafColor: (color: string) => setLeafColor(color),
    inheritLeafColor: () => setLeafColor(null),
    blockLeafColor: () => setLeafColor(""),
    noteColor,
    openNoteColor,
    pickNoteColor: (color: string) => setNoteColor(color, noteColor.currentTreatment),
    pickNoNoteColor: () => setNoteColor(null, noteColor.currentTreatment),
    setNoteColorTreatment: (treatment: NoteColorTreatment) => setNoteColor(noteColor.currentColor, treatment),
  };
}

export type TreeActions = ReturnType<typeof createTreeActions>;
