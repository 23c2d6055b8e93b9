// Attribute lists ("#ref", "@rel", "@kelto"): key=value items separated by "|", and the
// payloads of an entry heading and of a note mention.

export type Attrs = Record<string, string>;

/** The keys of "#ref[...]", in their written order. */
export const REF_KEYS = ["alias", "color"] as const;
/** The keys of "@rel[...]", in their written order. */
export const REL_KEYS = ["id", "title", "heading"] as const;
/** The colour of an entry whose marker names none. */
export const DEFAULT_ENTRY_COLOR = "#89b4fa";

/**
 * The items of a payload: each split at its first "=", key and value trimmed; items without "="
 * or with an empty key are skipped, and a repeated key takes the later value.
 */
export function parseRefAttrs(payload: string): Attrs {
  // No prototype, so a key such as "__proto__" is an ordinary key.
  const attrs: Attrs = Object.create(null) as Attrs;
  for (const item of payload.split("|")) {
    const eq = item.indexOf("=");
    if (eq < 0) continue;
    const key = item.slice(0, eq).trim();
    if (key !== "") attrs[key] = item.slice(eq + 1).trim();
  }
  return attrs;
}

/** The items in the given key order as key=value joined by "|", empty values left out. */
export function formatRefAttrs(attrs: Partial<Attrs>, keys: readonly string[]): string {
  return keys
    .filter((key) => (attrs[key] ?? "") !== "")
    .map((key) => `${key}=${attrs[key]}`)
    .join("|");
}

export interface EntryAttrs {
  alias: string;
  color: string;
}

/** The marker of an entry heading; alias and colour are written as they are. */
export function writeRefMarker(attrs: EntryAttrs): string {
  return `#ref[${formatRefAttrs({ alias: attrs.alias, color: attrs.color }, REF_KEYS)}]`;
}

export interface RelMention {
  /** The mentioned note's history id, 32 lower-case hex digits. */
  id: string;
  title: string;
  heading: string;
}

/** A mention's payload read: a missing key gives an empty value. */
export function readRelMention(payload: string): RelMention {
  const attrs = parseRefAttrs(payload);
  return { id: attrs.id ?? "", title: attrs.title ?? "", heading: attrs.heading ?? "" };
}

/**
 * A title or heading made safe for the payload: "[" → "(", "]" → ")", "|" → "/", trimmed. Line
 * breaks become blanks too, since no payload may hold one.
 */
export function relText(text: string): string {
  return text.replace(/[[\]|]/g, (c) => (c === "[" ? "(" : c === "]" ? ")" : "/")).replace(/[\r\n]+/g, " ").trim();
}

/** A mention's payload: id, then title and heading (cleaned) when not empty. */
export function relPayload(mention: RelMention): string {
  const heading = relText(mention.heading.replace(/\s+/g, " "));
  return formatRefAttrs({ id: mention.id, title: relText(mention.title), heading }, REL_KEYS);
}

/** The marker of a mention. */
export function writeRelMarker(mention: RelMention): string {
  return `@rel[${relPayload(mention)}]`;
}

/** What a billing pointer ("@kelto[...]") shows: the title of an attribute list, else the payload. */
export function keltoLabel(payload: string): string {
  const title = payload.includes("=") ? parseRefAttrs(payload).title : undefined;
  return title !== undefined && title !== "" ? title : payload.trim();
}
