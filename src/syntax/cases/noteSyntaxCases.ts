// The shared note-syntax cases (note-syntax-cases.json), typed for the tests. The backend's
// marker tests read the same file, so that both sides agree on every stored form.

import type { DeadlineValue } from "../deadline";
import type { EntryCard } from "../entryCard";
import type { ImageBlock } from "../image";
import type { PlanValue } from "../plan";
import type { SecretRef } from "../secret";
import type { TriggerContext } from "../triggers";
import type { WhenValue } from "../when";
import raw from "./note-syntax-cases.json";

/** [marker name, payload] in text order, or "text" where the text holds no marker. */
export type Reading = [string, string][] | "text";
/** JSON has no infinities: "Infinity", "-Infinity" and "NaN" stand for them. */
export type CaseNumber = number | "Infinity" | "-Infinity" | "NaN";

export interface NoteSyntaxCases {
  inline: { text: string; read: Reading; stored?: Reading; export?: string }[];
  numbers: { read: [string, number | null][]; write: [CaseNumber, string][] };
  durations: { read: [string, number | null][]; write: [CaseNumber, string][] };
  deadlines: { payload: string; value: DeadlineValue | null }[];
  when: { payload: string; value: WhenValue | null; length?: number | null; trimmed?: WhenValue }[];
  plans: { payload: string; value: PlanValue | null; lenient?: PlanValue }[];
  planWrite: [PlanValue, string][];
  refAttrs: { payload: string; attrs: Record<string, string> }[];
  refWrite: { value: { alias: string; color: string }; text: string }[];
  secrets: { payload: string; fields: SecretRef; complete: boolean; written: string }[];
  write: (
    | { marker: string; value: unknown; text: string; block?: undefined }
    | { block: "image"; value: ImageBlock; text: string; marker?: undefined }
  )[];
  images: { text: string; block: ImageBlock | null; written?: string }[];
  entryCards: {
    name: string;
    text: string;
    /** The text is exactly what the writer gives for the first card. */
    written?: boolean;
    cards: { start: number; end: number; card: EntryCard; tagNames: string[]; unread: number[] }[];
  }[];
  snippets: { name: string; text: string; items: string[] }[];
  blanks: { text: string; blanks: { name: string; label: string }[] }[];
  triggers: { context: TriggerContext; trigger: string | null }[];
}

export const cases = raw as unknown as NoteSyntaxCases;

export function caseNumber(value: CaseNumber): number {
  return typeof value === "number" ? value : Number(value);
}

