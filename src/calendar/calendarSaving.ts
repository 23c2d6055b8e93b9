// The calendar's edits written into the notes: the open note's own edits are stored first, then
// each note named by the edits takes them one after another on its current text and is stored
// once. An edit whose line has changed writes nothing, and the user is told so.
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

export async function saveCalendarEdits(workspace: NoteWorkspace, edits: readonly ItemEdit[]): Promise<void> {
  await workspace.saveOpenNote();
  const byNote = new Map<string, ItemEdit[]>();
  for (const pair of edits) byNote.set(pair.item.noteId, [...(byNote.get(pair.item.noteId) ?? []), pair]);
  let stale = false;
  for (const [noteId, pairs] of byNote) {
    const open = workspace.openNote.value;
    const current = open?.id === noteId ? open.content : workspace.store.get(noteId)?.content;
    if (current === undefined) {
      stale = true;
      continue;
    }
    let text = current;
    for (const { item, edit } of pairs) {
      const next = applyCalendarEdit(text, item, edit);
      if (next === null) stale = true;
      else text = next;
    }
    if (text !== current) await workspace.writeNoteText(noteId, text);
  }
  if (stale) showInfo(CALENDAR_TOAST_CONTEXT, t("calendar.stale"));
}
