// What the calendar view is given: the loaded notes and tags, the selection, the layout and the
// working day; its edits are written through the workspace, its jumps go to the root.
import { shallowRef } from "vue";
import type { NoteWorkspace } from "../notes/noteWorkspace";
import type { SettingsRecord } from "../settings/settingsDefaults";
import { saveCalendarEdits, type ItemEdit } from "./calendarSaving";
import type { CalendarEdit, CalendarItem, MonthDue } from "./calendarTypes";

interface Connected {
  workspace: NoteWorkspace;
  settings: Pick<SettingsRecord, "workdayStart" | "workdayEnd">;
  /** The focused layout shows one day at a time. */
  dayOnly: () => boolean;
  /** Closes the calendar and shows the entry's line in the editor. */
  open: (item: CalendarItem | MonthDue) => unknown;
}

const connected = shallowRef<Connected | null>(null);

export function connectCalendarPanel(root: Connected): void {
  connected.value = root;
}

export function calendarBinding() {
  const root = connected.value;
  if (!root) return {};
  const { workspace, settings } = root;
  const selectedId = workspace.selectedId.value;
  const selected = selectedId === null ? undefined : (workspace.openNote.value ?? workspace.store.get(selectedId));
  return {
    props: {
      notes: workspace.store.listed.value,
      selectedNoteId: selectedId,
      selectedNoteTitle: selected?.title ?? "",
      dayOnly: root.dayOnly(),
      workdayStart: settings.workdayStart,
      workdayEnd: settings.workdayEnd,
      tags: workspace.tags.value,
    },
    on: {
      open: root.open,
      edit: (item: CalendarItem, edit: CalendarEdit) => saveCalendarEdits(workspace, [{ item, edit }]),
      "edit-many": (edits: ItemEdit[]) => saveCalendarEdits(workspace, edits),
    },
  };
}
