// What every text editor of a note (the rich one and the raw one) offers the note editor that
// hosts it: the same inputs, the same callbacks and the same operations, so that the note editor,
// its find and spelling bars and its context menu never ask which editor is shown.
import type { PlainDateFinding } from "./chips/when/plainDates";

/** Which editor shows the open note (`milkdown` or `raw`); held by the application root. */
export type { EditorMode } from "../toolbar/SystemToolbar.vue";

/** One find match, as offsets into the note's Markdown (rich: document positions). */
export interface FindMatch {
  from: number;
  to: number;
}

/** The find state an editor publishes after every update; currentIndex is −1 for none. */
export interface FindState {
  active: boolean;
  query: string;
  replaceQuery: string;
  matches: FindMatch[];
  currentIndex: number;
}

export const inactiveFind: FindState = { active: false, query: "", replaceQuery: "", matches: [], currentIndex: -1 };

/** A misspelled word and its range. */
export interface Misspelling {
  word: string;
  from: number;
  to: number;
}

/** The text around a misspelling on its line. */
export interface SpellingContext {
  before: string;
  after: string;
}

/** How many numbers and durations the lines of the selection hold. */
export interface ConvertibleCounts {
  time: number;
  number: number;
}

/** "time": numbers into durations; "number": durations into numbers. */
export type NumberConversion = keyof ConvertibleCounts;

/**
 * The inputs both editors take. The text is read from `value` only when the editor is built; a
 * text changed elsewhere goes in through `replaceText`, or the note editor rebuilds the editor.
 */
export interface NoteTextEditorProps {
  value: string;
  spellcheckEnabled: boolean;
  /** The note's view state as JSON text ("{}" when none). */
  viewState: string;
  noteId: string;
  /** Where the other editor's cursor was when the mode changed; null once consumed. */
  crossModeMarker: string | null;
  onCrossModeMarkerConsumed: () => void;
  onChange: (markdown: string) => void;
  onBlur: () => void;
  /** Called once, as the editor goes away, with the cursor's position. */
  onPositionChange: (noteId: string, position: number) => void;
}

/**
 * The operations both editors expose (through the component's exposed members). Positions are
 * the editor's own: offsets into the Markdown in the raw editor, document positions in the rich one.
 */
export interface NoteTextEditor {
  readonly findState: FindState;
  /** Whether the note's text is in and the operations act; a note just opened takes a moment. */
  readonly ready: boolean;

  openFindBar(query: string): void;
  closeFindBar(): void;
  setFindQueryText(text: string): void;
  setFindReplaceText(text: string): void;
  findNext(): void;
  findPrevious(): void;
  replaceCurrentMatch(): void;
  replaceAllMatches(): void;

  hasSelection(): boolean;
  /** Answers a function that puts back the selection of now, while the text is still the same. */
  keepSelection(): () => void;
  /** The selection as Markdown; null for an empty selection. */
  serializeSelection(): string | null;
  getCursorPos(): number;
  hasSecretsInSelection(): boolean;
  copySelection(): Promise<void>;
  /** The whole text after the cut; null without a selection. */
  cutSelection(): Promise<{ remaining: string } | null>;
  pasteSelection(): Promise<void>;
  selectAll(): void;
  /** Deletes the selection and answers it with the whole text after; the clipboard is untouched. */
  extractSelection(): { extracted: string; remaining: string } | null;
  insertMarkdownAt(position: number, markdown: string): void;
  turnSelectionIntoChecklist(): boolean;
  /**
   * A text changed elsewhere (a sync run's merge), taken in place: the caret, the focus and the
   * scroll stay, mapped through the change, and the undo history does not hold it. False when the
   * editor cannot take it; it is then rebuilt from the note.
   */
  replaceText(text: string): boolean;

  /** A short text of the cursor's line (at most 60 characters) for the other editor; null when empty. */
  getCrossModeMarker(): string | null;
  jumpToCrossModeMarker(marker: string): void;
  /** A search hit: the occurrence numbered `occurrence` of the text (the first when there are fewer), compared case-insensitively, is selected and shown. */
  navigateToHit(text: string, occurrence: number): void;
}

/** What an editor offers once spell checking runs in it. */
export interface SpellingOperations {
  readonly spellings: Misspelling[];
  spellingAt(x: number, y: number): Misspelling | null;
  showSpelling(misspelling: Misspelling | null): void;
  spellingContext(misspelling: Misspelling): SpellingContext;
  replaceWord(from: number, to: number, word: string, replacement: string): boolean;
}

/** What an editor offers once numbers and durations can be converted in it. */
export interface NumberConversions {
  convertibleInSelection(): ConvertibleCounts;
  convertNumbersInSelection(kind: NumberConversion): number;
}

/** What the rich editor offers for dates typed as plain text. */
export interface PlainDateConversions {
  findPlainDates(): PlainDateFinding[];
  /** Answers how many became chips. */
  convertPlainDates(findings: readonly PlainDateFinding[]): number;
}

/** The shown editor as the note editor reaches it: the last groups arrive with their features. */
export type ShownEditor = NoteTextEditor & Partial<SpellingOperations & NumberConversions & PlainDateConversions>;
