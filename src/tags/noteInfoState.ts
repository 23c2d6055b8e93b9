// The "Note info" pop-over of the root: where it stands and which note it shows. The note is read
// afresh when it opens, so that its view state is current; the open note shows as edited so far.
import { computed, reactive, watch } from "vue";
import { backendApi } from "../api/backendApi";
import type { Note } from "../api/commands/notes";
import type { NoteWorkspace } from "../notes/noteWorkspace";
import type { Rect } from "../popups/placePopup";

export function createNoteInfo(workspace: NoteWorkspace) {
  const state = reactive({ active: false, anchorRect: null as Rect | null, note: null as Note | null });
  let opening = 0;

  async function open(request: { noteId: string; x: number; y: number }): Promise<void> {
    const asked = ++opening;
    state.anchorRect = { left: request.x, top: request.y, right: request.x, bottom: request.y };
    state.active = true;
    // A failed read falls back to the note's record in the list.
    const loaded = await backendApi.getNote(request.noteId).catch(() => null);
    if (asked !== opening) return;
    state.note = loaded ?? workspace.store.get(request.noteId) ?? null;
  }

  const shown = computed(() => {
    const openNote = workspace.openNote.value;
    return openNote && state.note?.id === openNote.id ? openNote : state.note;
  });

  function cancel(): void {
    opening += 1;
    state.active = false;
    state.note = null;
  }
  // Opening another note closes it.
  watch(
    () => workspace.openNote.value?.id,
    (id, was) => {
      if (id !== was) cancel();
    },
  );

  return { state, shown, open, cancel };
}
