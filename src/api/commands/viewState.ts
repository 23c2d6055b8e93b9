// Per-note view state kept on this device only: folds, list filters and editor positions.
import { invoke } from "../bridge";

export type JsonObject = { [key: string]: unknown };

/** The last cursor position of each editor. */
export interface ViewPosition {
  milkdown?: number;
  raw?: number;
}

export const viewStateCommands = {
  async updateNoteFoldState(noteId: string, key: string, collapsed: boolean): Promise<void> {
    await invoke("update_note_fold_state", { noteId, key, collapsed });
  },
  async updateNoteFoldsEnabled(noteId: string, enabled: boolean): Promise<void> {
    await invoke("update_note_folds_enabled", { noteId, enabled });
  },
  /** A null filter removes the branch's filter. */
  async updateNoteFilterState(noteId: string, key: string, filter: JsonObject | null): Promise<void> {
    await invoke("update_note_filter_state", { noteId, key, filter });
  },
  async updateNoteFiltersEnabled(noteId: string, enabled: boolean): Promise<void> {
    await invoke("update_note_filters_enabled", { noteId, enabled });
  },
  async updateNoteViewPosition(noteId: string, position: ViewPosition): Promise<void> {
    await invoke("update_note_view_position", { noteId, position });
  },
};
