// What a list total adds up: the leaves of every line inside an item's first nested list, at any
// depth, once each; the measure of one line; and the list items an edit touched, with every item
// that encloses them, innermost first.
import type { Node as ProseNode, ResolvedPos } from "@milkdown/kit/prose/model";
import type { Transaction } from "@milkdown/kit/prose/state";
import { MARKER_NODES, parseWhen, windowLength } from "../../../syntax";
import { changedRanges } from "../../rich/changedRanges";
import { ancestorsAt, type NodeAt } from "../../rich/rangeWalks";
import { valueKindOf, type MeasureKind, type ValueKind } from "./valueKinds";

const whenNode = MARKER_NODES["!when"]!;

export interface ListItemAt {
  /** The position before the item. */
  pos: number;
  node: ProseNode;
  depth: number;
}

/** The innermost list item around a resolved position, or null outside every list. */
export function enclosingListItem($pos: ResolvedPos): ListItemAt | null {
  for (let depth = $pos.depth; depth > 0; depth -= 1) {
    const node = $pos.node(depth);
    if (node.type.name === "list_item") return { pos: $pos.before(depth), node, depth };
  }
  return null;
}

/** Every list item around a resolved position, innermost first. */
export function enclosingListItems($pos: ResolvedPos): ListItemAt[] {
  const items: ListItemAt[] = [];
  for (let depth = $pos.depth; depth > 0; depth -= 1) {
    const node = $pos.node(depth);
    if (node.type.name === "list_item") items.push({ pos: $pos.before(depth), node, depth });
  }
  return items;
}

/** The item's first nested list after its first child; later nested lists never count. */
export function nestedList(item: ProseNode): ProseNode | null {
  for (let index = 1; index < item.childCount; index += 1) {
    const child = item.child(index);
    if (child.type.name === "bullet_list" || child.type.name === "ordered_list") return child;
  }
  return null;
}

/** The lengths of a line's closed windows, what a duration total counts for a line without +tnum. */
function windowMinutes(line: ProseNode): number {
  let minutes = 0;
  line.forEach((child) => {
    if (child.type.name !== whenNode) return;
    const when = parseWhen(String(child.attrs.value ?? ""));
    minutes += (when && windowLength(when)) ?? 0;
  });
  return minutes;
}

/**
 * A running total of `leaf` with one line added, value by value so the sum is the same double as
 * the whole list's; a duration line without +tnum counts its closed windows.
 */
export function lineTotal(line: ProseNode, leaf: ValueKind, start = 0): number {
  let total = start;
  let found = false;
  line.forEach((child) => {
    if (child.type.name !== leaf.node) return;
    found = true;
    total += Number(child.attrs.value);
  });
  return !found && leaf.measure === "dur" ? total + windowMinutes(line) : total;
}

/** The total of `leaf` over every line inside the item's first nested list, in document order with plain double arithmetic. */
export function nestedTotal(item: ProseNode, leaf: ValueKind): number {
  const list = nestedList(item);
  if (!list) return 0;
  let total = 0;
  list.descendants((node) => {
    if (!node.isTextblock) return true;
    total = lineTotal(node, leaf, total);
    return false;
  });
  return total;
}

export interface LineMeasure {
  type: string;
  value: number;
  kind: MeasureKind;
}

/** A line's measure of a kind: its first total of that kind, else its first leaf; null for none. */
export function lineMeasure(line: ProseNode, kind: MeasureKind): LineMeasure | null {
  let total: LineMeasure | null = null;
  let leaf: LineMeasure | null = null;
  line.forEach((child) => {
    const chip = valueKindOf(child.type.name);
    if (!chip || chip.measure !== kind) return;
    const measure = { type: chip.node, value: Number(child.attrs.value), kind };
    if (chip.total) total ??= measure;
    else leaf ??= measure;
  });
  return total ?? leaf;
}

/** The kind of the first value chip on a line, or null when it has none. */
export function lineKind(line: ProseNode): MeasureKind | null {
  for (let index = 0; index < line.childCount; index += 1) {
    const chip = valueKindOf(line.child(index).type.name);
    if (chip) return chip.measure;
  }
  return null;
}

/** The chips of a type on the item's own line, with their positions; only a paragraph line has any. */
export function ownLineChips(item: ListItemAt, nodeName: string): { pos: number; node: ProseNode }[] {
  const line = item.node.firstChild;
  if (!line || line.type.name !== "paragraph") return [];
  const chips: { pos: number; node: ProseNode }[] = [];
  const start = item.pos + 2;
  line.forEach((child, offset) => {
    if (child.type.name === nodeName) chips.push({ pos: start + offset, node: child });
  });
  return chips;
}

/**
 * The list items a batch of changes touched and every item enclosing them, innermost first, each
 * once, in the final document.
 */
export function touchedListItems(transactions: readonly Transaction[], doc: ProseNode): ListItemAt[] {
  const seen = new Map<number, ListItemAt>();
  const size = doc.content.size;
  const ends = changedRanges(transactions).flatMap(({ from, to }) => [from, to].map((at) => Math.max(0, Math.min(at, size))));
  for (const around of ancestorsAt(doc, ends)) {
    const items = listItemsOf(around);
    if (items.length === 0 || seen.has(items[0]!.pos)) continue;
    for (const item of items) if (!seen.has(item.pos)) seen.set(item.pos, item);
  }
  return [...seen.values()];
}

/** The list items among the nodes around a place (outermost first), innermost first. */
export function listItemsOf(around: readonly NodeAt[]): ListItemAt[] {
  const items: ListItemAt[] = [];
  around.forEach(({ node, pos }, index) => {
    if (node.type.name === "list_item") items.unshift({ pos, node, depth: index + 1 });
  });
  return items;
}
