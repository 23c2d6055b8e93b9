// The jumps into a note: from a mention to its entry's card (the first entry of the alias in list
// order, also when the alias is ambiguous), from a relation to its note and section, and from a
// search hit or a calendar entry to its place. The target note is selected as the tree selects
// it; the editor scrolls once it shows it.
import { nextTick } from "vue";
import type { Note } from "../api/commands/notes";
import { findRefEntriesByAlias } from "../notes/entryIndex";
import type { SourceSpot } from "../editor/hitPlace";
import type { SearchHit } from "../search/searchNotes";

/** What a newly selected note's editor needs before it can scroll: its rebuild and first frame. */
export const EDITOR_SETTLE_MS = 250;

export interface NoteJumpDeps {
  /** The list as a new array after each change: the entry index keeps a reading per list. */
  notes: () => readonly Note[];
  selectedId: () => string | null;
  byHistoryId: (historyId: string) => Note | undefined;
  select: (id: string) => Promise<void>;
  scrollToRefEntry: (alias: string) => void;
  scrollToHeading: (heading: string) => void;
  /** The editor selects the occurrence numbered `occurrence` of the text, compared case-insensitively. */
  navigateToHit: (text: string, occurrence: number, source?: SourceSpot) => void;
  /** The narrow layout shows the note screen of the selected note. */
  showNoteScreen: () => void;
}

export function createNoteJumps(deps: NoteJumpDeps) {
  async function show(noteId: string): Promise<void> {
    if (deps.selectedId() === noteId) {
      deps.showNoteScreen();
      return nextTick();
    }
    await deps.select(noteId);
    await nextTick();
    await new Promise((resolve) => setTimeout(resolve, EDITOR_SETTLE_MS));
  }

  async function toText(noteId: string, text: string, occurrence: number, source?: SourceSpot): Promise<void> {
    await show(noteId);
    deps.navigateToHit(text, occurrence, source);
  }

  return {
    async toEntry(alias: string): Promise<void> {
      const [first] = findRefEntriesByAlias(deps.notes(), alias);
      if (!first) return;
      await show(first.noteId);
      deps.scrollToRefEntry(alias);
    },
    /** The occurrence numbered `occurrence` of a text in a note, as a calendar entry's line. */
    toText,
    async toRelated(historyId: string, heading: string | null): Promise<void> {
      const target = deps.byHistoryId(historyId);
      if (!target) return;
      await show(target.id);
      if (heading) deps.scrollToHeading(heading);
    },
    /** A title hit only opens its note. */
    async toHit(request: { noteId: string; hit: SearchHit }): Promise<void> {
      if (request.hit.index === -1) return show(request.noteId);
      return toText(request.noteId, request.hit.matchText, request.hit.occurrence);
    },
  };
}
