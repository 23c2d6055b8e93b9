// The fake backend's notes: the list, one note, create, update (with the automatic checkpoint),
// move, delete, colours and view position; the tags and templates it lists.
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
    update_note_view_position: ({ noteId, position }) => {
      const note = find(noteId);
      const state = JSON.parse(note.view_state) as Record<string, unknown>;
      note.view_state = JSON.stringify({ ...state, position });
      return null;
    },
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
