// The calendar's edits written into the notes: the open note's own edits are stored first, then
// each note named by the edits takes them one after another on its current text and is stored
// once. Edits of one note wait for its earlier calendar write, so each reads the text the last one
// stored. An edit whose line has changed writes nothing, and the user is told so.
import { showInfo } from "../api/toasts";
import { t } from "../i18n/messages";
import type { NoteWorkspace } from "../notes/noteWorkspace";
import type { CalendarEdit, CalendarItem } from "./calendarTypes";
import { applyCalendarEdit } from "./lineEdits";

export interface ItemEdit {
  item: CalendarItem;
  edit: CalendarEdit;
}

/** The context of the stale-line notice. */
export const CALENDAR_TOAST_CONTEXT = "calendar";

// The last calendar write of each note still under way, settled or not; the next one waits for it.
const writesUnderWay = new Map<string, Promise<void>>();

/** Runs the note's write once its earlier ones have settled; a failed one does not hold up the next. */
function afterEarlierWrites<T>(noteId: string, write: () => Promise<T>): Promise<T> {
  const mine = (writesUnderWay.get(noteId) ?? Promise.resolve()).then(write);
  const settled = mine.then(
    () => {},
    () => {},
  );
  writesUnderWay.set(noteId, settled);
  void settled.then(() => {
    if (writesUnderWay.get(noteId) === settled) writesUnderWay.delete(noteId);
  });
  return mine;
}

/** The note's edits on its text as it is now, stored when any applied; answers whether any was stale. */
async function editNote(workspace: NoteWorkspace, noteId: string, pairs: readonly ItemEdit[]): Promise<boolean> {
  const open = workspace.openNote.value;
  const current = open?.id === noteId ? open.content : workspace.store.get(noteId)?.content;
  if (current === undefined) return true;
  let stale = false;
  let text = current;
  for (const { item, edit } of pairs) {
    const next = applyCalendarEdit(text, item, edit);
    if (next === null) stale = true;
    else text = next;
  }
  if (text !== current) await workspace.writeNoteText(noteId, text);
  return stale;
}

export async function saveCalendarEdits(workspace: NoteWorkspace, edits: readonly ItemEdit[]): Promise<void> {
  await workspace.saveOpenNote();
  const byNote = new Map<string, ItemEdit[]>();
  for (const pair of edits) byNote.set(pair.item.noteId, [...(byNote.get(pair.item.noteId) ?? []), pair]);
  let stale = false;
  for (const [noteId, pairs] of byNote) {
    if (await afterEarlierWrites(noteId, () => editNote(workspace, noteId, pairs))) stale = true;
  }
  if (stale) showInfo(CALENDAR_TOAST_CONTEXT, t("calendar.stale"));
}
