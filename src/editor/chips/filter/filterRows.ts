// Which rows of a branch a filter hides: a row passes on its tags, its box and its text; a row
// stays when it passes, was edited since the filters last changed, or has a row below it that stays.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { MARKER_NODES } from "../../../syntax";
import { itemText } from "../fold/foldRanges";
import { nestedList } from "../value/listTotals";

export interface Filter {
  tags: string[];
  not: string[];
  match: "any" | "all";
  boxes: "all" | "open" | "done";
  text: string;
}

export const emptyFilter = (): Filter => ({ tags: [], not: [], match: "any", boxes: "all", text: "" });

/** A copy of a filter that shares no list with it (a reactive one cannot be cloned whole). */
export const copyFilter = (filter: Filter): Filter => ({ ...filter, tags: [...filter.tags], not: [...filter.not] });

const names = (value: unknown): string[] => (Array.isArray(value) ? value.filter((name): name is string => typeof name === "string") : []);

/** A stored filter read leniently: what is missing or of another type takes the empty filter's value. */
export function readFilter(value: unknown): Filter {
  const record = (typeof value === "object" && value !== null ? value : {}) as Record<string, unknown>;
  return {
    tags: names(record.tags),
    not: names(record.not),
    match: record.match === "all" ? "all" : "any",
    boxes: record.boxes === "open" || record.boxes === "done" ? record.boxes : "all",
    text: typeof record.text === "string" ? record.text : "",
  };
}

const tagNode = MARKER_NODES["#tag"]!;

/** The tag names on a row's own line (its first child when that is a paragraph). */
export function rowTags(item: ProseNode): string[] {
  const line = item.firstChild;
  if (!line || line.type.name !== "paragraph") return [];
  const tags: string[] = [];
  line.forEach((child) => {
    if (child.type.name === tagNode) tags.push(String(child.attrs.tagName));
  });
  return tags;
}

export function rowPasses(item: ProseNode, filter: Filter): boolean {
  const tags = rowTags(item);
  if (filter.not.some((tag) => tags.includes(tag))) return false;
  if (filter.tags.length > 0 && !(filter.match === "all" ? filter.tags.every((tag) => tags.includes(tag)) : filter.tags.some((tag) => tags.includes(tag)))) return false;
  const checked: unknown = item.attrs.checked;
  if (filter.boxes === "open" && checked === true) return false;
  if (filter.boxes === "done" && checked === false) return false;
  const wanted = filter.text.trim().toLowerCase();
  return wanted === "" || itemText(item).toLowerCase().includes(wanted);
}

/** The position of an item's first nested list. */
function nestedListPos(item: ProseNode, itemPos: number, sub: ProseNode): number {
  let at = itemPos + 1;
  for (let index = 0; item.child(index) !== sub; index += 1) at += item.child(index).nodeSize;
  return at;
}

/**
 * Adds to `hidden` the ranges a filter hides in a list at `listPos`, depth first; answers whether
 * any of its items stays. `touched` holds the positions of items that stay whatever they hold.
 */
export function hideInList(list: ProseNode, listPos: number, filter: Filter, touched: ReadonlySet<number>, hidden: [number, number][]): boolean {
  let anyStays = false;
  list.forEach((item, offset) => {
    const pos = listPos + 1 + offset;
    const sub = nestedList(item);
    const inner: [number, number][] = [];
    const below = sub ? hideInList(sub, nestedListPos(item, pos, sub), filter, touched, inner) : false;
    if (below || touched.has(pos) || rowPasses(item, filter)) {
      hidden.push(...inner);
      anyStays = true;
    } else hidden.push([pos, pos + item.nodeSize]);
  });
  return anyStays;
}

/** The tags of a branch's rows, each row counting once per name, most used first, then by name. */
export function branchTags(list: ProseNode): { name: string; count: number }[] {
  const counts = new Map<string, number>();
  list.descendants((node) => {
    if (node.type.name !== "list_item") return true;
    for (const name of new Set(rowTags(node))) counts.set(name, (counts.get(name) ?? 0) + 1);
    return true;
  });
  return [...counts].map(([name, count]) => ({ name, count })).sort((a, b) => b.count - a.count || a.name.localeCompare(b.name));
}

/** How many list items, at any depth, the ranges hold. */
export function itemsIn(doc: ProseNode, ranges: readonly [number, number][]): number {
  let count = 0;
  for (const [from, to] of ranges) {
    doc.nodesBetween(from, to, (node, pos) => {
      if (node.type.name === "list_item" && pos >= from && pos + node.nodeSize <= to) count += 1;
      return true;
    });
  }
  return count;
}
