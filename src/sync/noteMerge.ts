// The open note's title and text after a sync run changed them: the edits typed here merged three
// ways, field by field, with the received version against the version last stored here.
import { mergeTexts } from "./textMerge";

export interface NoteText {
  title: string;
  content: string;
}

export interface MergedNote extends NoteText {
  /** Edits typed here are in it, so it is to be stored. */
  edited: boolean;
  /** A field was changed on both sides at the same place: the text typed here stays in it, and the received version is to be kept apart. */
  conflicted: boolean;
}

export function mergeNote(base: NoteText, here: NoteText, received: NoteText): MergedNote {
  const title = mergeTexts(base.title, here.title, received.title);
  const content = mergeTexts(base.content, here.content, received.content);
  return {
    title: title ?? here.title,
    content: content ?? here.content,
    edited: here.title !== base.title || here.content !== base.content,
    conflicted: title === null || content === null,
  };
}
