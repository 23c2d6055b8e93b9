// The tags pop-over of the note editor: the open note's ticks, saved at each change.
import { reactive } from "vue";
import { backendApi } from "../api/backendApi";
import type { NoteWorkspace } from "../notes/noteWorkspace";
import type { Rect } from "../popups/placePopup";

/** The ticks after one click: off when it was on, else added at the end. */
export function toggledTags(selected: readonly string[], id: string): string[] {
  return selected.includes(id) ? selected.filter((tagId) => tagId !== id) : [...selected, id];
}

export function createNoteTags(workspace: NoteWorkspace) {
  const state = reactive({ active: false, noteId: null as string | null, anchorRect: null as Rect | null, selectedIds: [] as string[] });

  function open(request: { noteId: string; x: number; y: number }): void {
    const note = workspace.store.get(request.noteId);
    Object.assign(state, {
      active: true,
      noteId: request.noteId,
      anchorRect: { left: request.x, top: request.y, right: request.x, bottom: request.y },
      selectedIds: [...(note?.tags ?? [])],
    });
  }

  /** No tags are stored as null; on a failure the ticks and the note keep their values. */
  async function save(ids: string[]): Promise<void> {
    const noteId = state.noteId;
    if (noteId === null) return;
    const tags = ids.length === 0 ? null : ids;
    await backendApi.updateNoteTags(noteId, tags);
    workspace.patchNote(noteId, { tags });
    const openNote = workspace.openNote.value;
    if (openNote?.id === noteId) openNote.tags = tags;
    state.selectedIds = ids;
  }

  return {
    state,
    open,
    toggle: (id: string) => save(toggledTags(state.selectedIds, id)),
    async create(name: string): Promise<void> {
      const id = await backendApi.createTag(name);
      workspace.tags.value = await backendApi.getTags();
      await save([...state.selectedIds, id]);
    },
    cancel: () => (state.active = false),
  };
}
