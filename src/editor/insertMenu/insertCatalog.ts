// Every marker and block type the rich editor can insert, in the order the insert menu, the
// toolbar and the ribbon list them, and the menu's filter over them.

export const insertGroups = ["name", "point", "track", "count", "total", "blocks", "other"] as const;
export type InsertGroup = (typeof insertGroups)[number];

export interface InsertItem {
  id: string;
  group: InsertGroup;
  /** The typed text that does the same. */
  trigger?: string;
  /** A symbol shown instead of a trigger. */
  glyph?: string;
  labelKey: string;
  helpId?: string;
  keywords: readonly string[];
  needsListItem: boolean;
}

type Row = [id: string, group: InsertGroup, mark: string, label: string, helpId: string, keywords: string, listOnly?: true];

// A mark that starts with a letter, a digit or one of the block symbols is a glyph; the rest are triggers.
const rows: Row[] = [
  ["tag", "name", "#tag", "tag", "tag-chip", "label"],
  ["ref-entry", "name", "#ref", "refEntry", "ref-entry", "entry card person"],
  ["ref-chip", "point", "@ref", "refChip", "ref-chip", "link reference"],
  ["rel-chip", "point", "@rel", "relChip", "rel-chip", "link note mention"],
  ["secret", "point", "@secret", "secret", "secret", "password keepass"],
  ["deadline", "track", "!deadline", "deadline", "deadline", "date due"],
  ["status", "track", "!status", "status", "status", "state progress"],
  ["when", "track", "!when", "when", "when", "date time at window calendar"],
  ["now", "track", ":now", "now", "when", "now timestamp current"],
  ["num", "count", "+num", "num", "num-chip", "number amount", true],
  ["tnum", "count", "+tnum", "tnum", "tnum-chip", "time hours duration", true],
  ["sum", "total", "=sum", "sum", "sum-chip", "total", true],
  ["tsum", "total", "=tsum", "tsum", "tsum-chip", "time hours duration total", true],
  ["plan", "total", "=plan", "plan", "plan-chip", "target goal estimate budget expected", true],
  ["text", "blocks", "¶", "text", "", "paragraph plain"],
  ["h1", "blocks", "H1", "h1", "", "heading title"],
  ["h2", "blocks", "H2", "h2", "", "heading title"],
  ["h3", "blocks", "H3", "h3", "", "heading title"],
  ["h4", "blocks", "H4", "h4", "", "heading title"],
  ["h5", "blocks", "H5", "h5", "", "heading title"],
  ["h6", "blocks", "H6", "h6", "", "heading title"],
  ["quote", "blocks", "❝", "quote", "", "blockquote"],
  ["divider", "blocks", "—", "divider", "", "hr rule line"],
  ["bullet-list", "blocks", "•", "bulletList", "", "list unordered"],
  ["ordered-list", "blocks", "1.", "orderedList", "", "list ordered"],
  ["task-list", "blocks", "☐", "taskList", "", "list todo checklist checkbox"],
  ["code", "blocks", "</>", "code", "", "codeblock"],
  ["table", "blocks", "⊞", "table", "", "grid"],
  ["math", "blocks", "∑", "math", "", "latex formula equation"],
  ["snippet", "blocks", ":::snippet", "snippet", "snippet", "template fill"],
  ["help", "other", ":help", "help", "", "help"],
];

const triggerStart = /^[#@!:+=]/;

export const insertCatalog: readonly InsertItem[] = rows.map(([id, group, mark, label, helpId, keywords, listOnly]) => ({
  id,
  group,
  ...(triggerStart.test(mark) ? { trigger: mark } : { glyph: mark }),
  labelKey: `insertMenu.item.${label}`,
  ...(helpId ? { helpId } : {}),
  keywords: keywords.split(" "),
  needsListItem: listOnly === true,
}));

function searchWords(item: InsertItem, label: string): string[] {
  const words: string[] = [];
  if (item.trigger) words.push(item.trigger, item.trigger.replace(/^[^\p{L}]+/u, ""));
  if (item.glyph) words.push(item.glyph);
  words.push(...label.toLowerCase().split(/\s+/).filter(Boolean), ...item.keywords);
  return words.map((w) => w.toLowerCase());
}

/** The menu's filter: words that start with the query first, then words that hold it. */
export function filterInsertItems(
  items: readonly InsertItem[],
  query: string,
  labelOf: (item: InsertItem) => string,
): InsertItem[] {
  const wanted = query.trim().toLowerCase();
  if (wanted === "") return [...items];
  const ranked: { item: InsertItem; rank: number; index: number }[] = [];
  items.forEach((item, index) => {
    const words = searchWords(item, labelOf(item));
    const rank = words.some((w) => w.startsWith(wanted)) ? 0 : words.some((w) => w.includes(wanted)) ? 1 : -1;
    if (rank >= 0) ranked.push({ item, rank, index });
  });
  return ranked.sort((a, b) => a.rank - b.rank || a.index - b.index).map((entry) => entry.item);
}

/** Whether the item can be chosen where the cursor is. */
export function insertItemAvailable(item: InsertItem, inListItem: boolean): boolean {
  return !item.needsListItem || inListItem;
}
