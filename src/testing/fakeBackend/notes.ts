// The fake backend's notes: the list, one note, create, update (with the automatic checkpoint),
// move, delete, colours and view state (position, folds, filters); the tags and templates it lists.
import type { Note } from "../../api/commands/notes";
import { note as makeNote } from "../notes";
import type { FakeCommands, FakeContext } from "./state";

let idCounter = 0;

export function noteCommands({ backend, open, find, stamp, snap }: FakeContext): FakeCommands {
  const autoTaken = new Set<string>();
  const place = (moving: Note, parent: string | null, sort: number) => {
    for (const n of open().notes) if (n !== moving && n.parent_id === parent && n.sort_order >= sort) n.sort_order += 1;
    Object.assign(moving, { parent_id: parent, sort_order: sort });
    stamp(moving);
  };
  const descendants = (id: string): string[] => {
    const below = open().notes.filter((n) => n.parent_id === id).map((n) => n.id);
    return below.flatMap((child) => [child, ...descendants(child)]);
  };
  // One change to a note's view state record, written back whole.
  const viewState = (noteId: unknown, change: (state: Record<string, unknown>) => void) => {
    const note = find(noteId);
    let state: Record<string, unknown> = {};
    try {
      state = JSON.parse(note.view_state) as Record<string, unknown>;
    } catch {
      // starts empty
    }
    change(state);
    note.view_state = JSON.stringify(state);
    return null;
  };
  return {
    get_tags: () => (open(), []),
    get_templates: () => (open(), []),
    get_all_notes: () => backend.notes().map((n) => ({ ...n })),
    get_note: ({ id }) => {
      const found = open().notes.find((n) => n.id === id);
      return found ? { ...found } : null;
    },
    create_note: ({ title, parentId }) => {
      const vault = open();
      if (parentId !== null && !vault.notes.some((n) => n.id === parentId)) throw new Error("Parent note not found");
      const siblings = vault.notes.filter((n) => n.parent_id === parentId).map((n) => n.sort_order);
      const created = makeNote(`n${++idCounter}`, null, siblings.length ? Math.max(...siblings) + 1 : 0, {
        title: title as string,
        parent_id: parentId as string | null,
      });
      vault.notes.push(created);
      return created.id;
    },
    // The automatic checkpoint: once per note in a session, of the text before the first change.
    update_note: ({ id, title, content }) => {
      const note = find(id);
      const changes = note.title !== title || note.content !== content;
      const takes = changes && note.auto_checkpoint_enabled && !autoTaken.has(note.id);
      if (takes) {
        autoTaken.add(note.id);
        snap(note, "auto");
      }
      Object.assign(note, { title, content });
      return takes;
    },
    update_note_view_position: ({ noteId, position }) => viewState(noteId, (state) => (state.position = position)),
    update_note_fold_state: ({ noteId, key, collapsed }) =>
      viewState(noteId, (state) => {
        const folds = { ...(state.folds as Record<string, true> | undefined) };
        if (collapsed) folds[key as string] = true;
        else delete folds[key as string];
        state.folds = folds;
      }),
    update_note_filter_state: ({ noteId, key, filter }) =>
      viewState(noteId, (state) => {
        const filters = { ...(state.filters as Record<string, unknown> | undefined) };
        if (filter) filters[key as string] = filter;
        else delete filters[key as string];
        state.filters = filters;
      }),
    update_note_filters_enabled: ({ noteId, enabled }) =>
      viewState(noteId, (state) => {
        state.filters_enabled = enabled;
        if (!enabled) state.filters = {};
      }),
    update_note_folds_enabled: ({ noteId, enabled }) =>
      viewState(noteId, (state) => {
        state.folds_enabled = enabled;
        if (!enabled) state.folds = {};
      }),
    delete_note: ({ id }) => {
      const gone = find(id);
      const vault = open();
      for (const child of vault.notes.filter((n) => n.parent_id === id)) {
        child.parent_id = gone.parent_id;
        stamp(child);
      }
      vault.notes = vault.notes.filter((n) => n !== gone);
      backend.deleted.push(gone);
      return null;
    },
    delete_note_subtree: ({ id }) => {
      find(id);
      const gone = new Set([id as string, ...descendants(id as string)]);
      const vault = open();
      vault.notes = vault.notes.filter((n) => !gone.has(n.id));
      return gone.size;
    },
    move_note: ({ noteId, newParentId, newSortOrder }) => {
      place(find(noteId), newParentId as string | null, newSortOrder as number);
      return null;
    },
    move_note_as_leaf: ({ noteId, newParentId, newSortOrder }) => {
      const moving = find(noteId);
      for (const child of open().notes.filter((n) => n.parent_id === noteId)) {
        child.parent_id = moving.parent_id;
        stamp(child);
      }
      place(moving, newParentId as string | null, newSortOrder as number);
      return null;
    },
    update_note_leaf_color: ({ noteId, color }) => {
      find(noteId).leaf_color = color as string | null;
      return null;
    },
    update_note_color: ({ noteId, color, treatment }) => {
      Object.assign(find(noteId), { note_color: color, note_color_treatment: treatment });
      return null;
    },
    gc_note_blobs: () => 0,
  };
}
