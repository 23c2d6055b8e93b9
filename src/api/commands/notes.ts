// Notes: the tree, texts, colours, tags and the automatic-checkpoint switch.
import { invoke } from "../bridge";

export interface Note {
  id: string;
  parent_id: string | null;
  title: string;
  content: string;
  sort_order: number;
  created_at: string;
  updated_at: string;
  /** The note's view state on this device as JSON text, "{}" when none. */
  view_state: string;
  history_id: string;
  auto_checkpoint_enabled: boolean;
  leaf_color: string | null;
  note_color: string | null;
  note_color_treatment: string | null;
  tags: string[] | null;
}

export type NoteColorTreatment = "wash" | "border" | "header";

export const noteCommands = {
  getAllNotes: () => invoke<Note[]>("get_all_notes"),
  getNotesForRefLookup: () => invoke<Note[]>("get_notes_for_ref_lookup"),
  getNote: (id: string) => invoke<Note | null>("get_note", { id }),
  /** Without autoCheckpointEnabled the key stays out, and the backend takes true. */
  createNote: (title: string, parentId: string | null = null, autoCheckpointEnabled?: boolean) =>
    invoke<string>("create_note", { title, parentId, autoCheckpointEnabled }),
  /** Answers true when this call took the note's automatic checkpoint. */
  updateNote: (id: string, title: string, content: string) =>
    invoke<boolean>("update_note", { id, title, content }),
  async deleteNote(id: string): Promise<void> {
    await invoke("delete_note", { id });
  },
  deleteNoteSubtree: (id: string) => invoke<number>("delete_note_subtree", { id }),
  async moveNote(noteId: string, newParentId: string | null, newSortOrder: number): Promise<void> {
    await invoke("move_note", { noteId, newParentId, newSortOrder });
  },
  async moveNoteAsLeaf(noteId: string, newParentId: string | null, newSortOrder: number): Promise<void> {
    await invoke("move_note_as_leaf", { noteId, newParentId, newSortOrder });
  },
  async updateNoteTags(noteId: string, tags: string[] | null): Promise<void> {
    await invoke("update_note_tags", { noteId, tags });
  },
  async updateNoteLeafColor(noteId: string, color: string | null): Promise<void> {
    await invoke("update_note_leaf_color", { noteId, color });
  },
  async updateNoteColor(noteId: string, color: string | null, treatment: NoteColorTreatment | null): Promise<void> {
    await invoke("update_note_color", { noteId, color, treatment });
  },
  async setNoteAutoCheckpointEnabled(noteId: string, enabled: boolean): Promise<void> {
    await invoke("set_note_auto_checkpoint_enabled", { noteId, enabled });
  },
};
