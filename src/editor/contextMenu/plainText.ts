// The selection as plain text for "Copy in format of… → Plain text": every chip marker gives way
// to its bracket, a note mention to its title; all other Markdown stays as written.
import { parseRefAttrs } from "../../syntax/attrs";

const mention = /@rel\\?\[([^\]]*)\]/g;
const marker = /(?:#tag|\+num|=sum|\+tnum|=tsum|=plan|!deadline|@ref|@secret)\\?\[([^\]]*)\]/g;

export function plainTextOf(markdown: string): string {
  return markdown
    .replace(mention, (_match, payload: string) => `[${parseRefAttrs(payload).title ?? ""}]`)
    .replace(marker, (_match, content: string) => `[${content}]`);
}

/** The formats "Copy in format of…" offers. */
export const copyFormats = [{ id: "plain-text", label: "Plain text" }] as const;

/** The text a copy format makes of Markdown; null for an id no format has. */
export function copyAsFormat(markdown: string, format: string): string | null {
  return format === "plain-text" ? plainTextOf(markdown) : null;
}
