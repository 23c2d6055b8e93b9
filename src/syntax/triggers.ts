// The typed triggers of the rich editor: the texts that, typed at the cursor, open a picker or a
// form or insert a marker or block at once, and where each of them fires.

/** Where a trigger fires: anywhere in text, or only at a word start. */
export type TriggerPlace = "anywhere" | "wordStart";

export interface TypedTrigger {
  text: string;
  place: TriggerPlace;
  /** Fires inside code blocks too (only "@secret "). */
  inCode: boolean;
  /** Fires only inside a list item; elsewhere the typed text stays. */
  listItem: boolean;
  /** What it leads to. */
  opens:
    | "tagPicker"
    | "entryForm"
    | "entryPicker"
    | "notePicker"
    | "secretForm"
    | "deadlineForm"
    | "whenForm"
    | "now"
    | "statusPicker"
    | "insertNumber"
    | "planForm"
    | "snippet"
    | "help"
    | "insertMenu";
  /** What a trigger that inserts at once puts in place of its text. */
  inserts?: string;
}

function row(text: string, place: TriggerPlace, opens: TypedTrigger["opens"], more: Partial<TypedTrigger> = {}): TypedTrigger {
  return { text, place, inCode: false, listItem: false, opens, ...more };
}

/** Every trigger but the snippet one, whose test is a pattern over the whole paragraph. */
export const TYPED_TRIGGERS: readonly TypedTrigger[] = [
  row("#tag ", "anywhere", "tagPicker"),
  row("#ref ", "anywhere", "entryForm"),
  row("@ref ", "anywhere", "entryPicker"),
  row("@rel ", "anywhere", "notePicker"),
  row("@secret ", "anywhere", "secretForm", { inCode: true }),
  row("!deadline ", "wordStart", "deadlineForm"),
  row("!when ", "wordStart", "whenForm"),
  row(":now ", "wordStart", "now"),
  row("!status ", "wordStart", "statusPicker"),
  row("+num ", "wordStart", "insertNumber", { listItem: true, inserts: "+num[0]" }),
  row("=sum ", "wordStart", "insertNumber", { listItem: true, inserts: "=sum[0]" }),
  row("+tnum ", "wordStart", "insertNumber", { listItem: true, inserts: "+tnum[00:00]" }),
  row("=tsum ", "wordStart", "insertNumber", { listItem: true, inserts: "=tsum[00:00]" }),
  row("=plan ", "wordStart", "planForm", { listItem: true }),
  row(":help ", "anywhere", "help"),
  row(":?", "wordStart", "insertMenu"),
];

/** The snippet trigger: the paragraph's text before the cursor, with the typed blank. */
export const SNIPPET_TRIGGER_PATTERN = /^:::\s?snippet $/;
export const SNIPPET_TRIGGER: TypedTrigger = row("::: snippet ", "anywhere", "snippet");

/** Stands for a chip in the text before the cursor (ProseMirror's leaf text of an atom). */
export const CHIP_CHARACTER = "\uFFFC";

/** Characters that keep the tag and status pickers open and filter them. */
export const PICKER_FILTER_CHARACTER = /^[A-Za-z0-9_\- ]$/;
/** Characters that keep the insert menu open and filter it. */
export const MENU_FILTER_CHARACTER = /^[A-Za-z0-9_-]$/;

export interface TriggerContext {
  /** The text block's text before the cursor, the typed character included; chips as CHIP_CHARACTER. */
  before: string;
  /** Whether anything follows the cursor in the text block. */
  textAfter: boolean;
  inCodeBlock: boolean;
  inListItem: boolean;
  /** The text block is a paragraph directly in the document. */
  topLevelParagraph: boolean;
}

export interface TriggerMatch {
  trigger: TypedTrigger;
  /** Where the trigger text starts in `before`. */
  from: number;
}

// A blank, the block's start, or a chip before the trigger.
function atWordStart(before: string, from: number): boolean {
  if (from === 0) return true;
  const previous = before[from - 1]!;
  return previous === CHIP_CHARACTER || /\s/.test(previous);
}

/**
 * The trigger that the character just typed completes, or null. A number, sum or plan trigger
 * outside a list item gives null, and the typed text stays.
 */
export function matchTypedTrigger(context: TriggerContext): TriggerMatch | null {
  const { before } = context;
  if (context.topLevelParagraph && !context.textAfter && SNIPPET_TRIGGER_PATTERN.test(before)) {
    return { trigger: SNIPPET_TRIGGER, from: 0 };
  }
  for (const trigger of TYPED_TRIGGERS) {
    if (!before.endsWith(trigger.text)) continue;
    const from = before.length - trigger.text.length;
    if (context.inCodeBlock && !trigger.inCode) continue;
    if (trigger.place === "wordStart" && !atWordStart(before, from)) continue;
    if (trigger.listItem && !context.inListItem) continue;
    return { trigger, from };
  }
  return null;
}
