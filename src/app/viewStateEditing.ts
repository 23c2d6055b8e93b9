// The root's handlers of the per-note view state the rich editor changes (folds, branch filters
// and their switches): each change is one command for the note it was made in, then the same change to the
// open note's copy and the list's copy of its view state text. A failure rejects before either
// copy changes and is left to the global error handling.
import { backendApi } from "../api/backendApi";
import type { NoteWorkspace } from "../notes/noteWorkspace";

type ViewRecord = Record<string, unknown>;

const recordOf = (value: unknown): ViewRecord | null =>
  value !== null && typeof value === "object" && !Array.isArray(value) ? (value as ViewRecord) : null;

/** The view state text with one change made to its record; a text that is no JSON record stays. */
export function editViewState(text: string, change: (record: ViewRecord) => void): string {
  let record: ViewRecord | null;
  try {
    record = recordOf(JSON.parse(text));
  } catch {
    record = null;
  }
  if (!record) return text;
  change(record);
  return JSON.stringify(record);
}

/** The map member of a record, made when absent. */
function mapOf(record: ViewRecord, member: string): ViewRecord {
  const found = recordOf(record[member]) ?? {};
  record[member] = found;
  return found;
}

export function createViewStateEditing(workspace: NoteWorkspace) {
  // A note of a vault since closed or switched away from gets no command.
  const known = (noteId: string) => workspace.openNote.value?.id === noteId || workspace.store.get(noteId) !== undefined;

  function changeCopies(noteId: string, change: (record: ViewRecord) => void): void {
    const open = workspace.openNote.value;
    if (open?.id === noteId) open.view_state = editViewState(open.view_state, change);
    const listed = workspace.store.get(noteId);
    if (listed && listed !== open) workspace.keepViewState(noteId, editViewState(listed.view_state, change));
  }

  /** One entry of a map member (folds, filters) set, or removed for null, after its command. */
  const entryChange =
    <V>(member: string, command: (noteId: string, key: string, value: V | null) => Promise<void>, stored: (value: V) => unknown) =>
    async (noteId: string, key: string, value: V | null): Promise<void> => {
      if (!known(noteId)) return;
      await command(noteId, key, value);
      changeCopies(noteId, (record) => {
        const map = mapOf(record, member);
        if (value === null) delete map[key];
        else map[key] = stored(value);
      });
    };

  /** A switch (folds_enabled, filters_enabled) after its command; off empties its map as the backend does. */
  const switchChange =
    (flag: string, member: string, command: (noteId: string, enabled: boolean) => Promise<void>) =>
    async (noteId: string, enabled: boolean): Promise<void> => {
      if (!known(noteId)) return;
      await command(noteId, enabled);
      changeCopies(noteId, (record) => {
        record[flag] = enabled;
        if (!enabled) record[member] = {};
      });
    };

  const folds = entryChange<true>("folds", (noteId, key, closed) => backendApi.updateNoteFoldState(noteId, key, closed !== null), () => true);
  return {
    foldToggle: (noteId: string, key: string, collapsed: boolean) => folds(noteId, key, collapsed ? true : null),
    foldsEnabledChange: switchChange("folds_enabled", "folds", (noteId, enabled) => backendApi.updateNoteFoldsEnabled(noteId, enabled)),
    filterChange: entryChange<ViewRecord>("filters", (noteId, key, filter) => backendApi.updateNoteFilterState(noteId, key, filter), (filter) => filter),
    filtersEnabledChange: switchChange("filters_enabled", "filters", (noteId, enabled) => backendApi.updateNoteFiltersEnabled(noteId, enabled)),
  };
}
