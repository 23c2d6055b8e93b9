// Checklist items and their statuses: on an item with a box the box is the done state, so ticking
// it removes the item's status chips; Set Status acts on every checklist item in the selection.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { EditorState, Transaction } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { statusKind } from "./statusKind";

/** A list item with a box, ticked or not; one without has `checked` null. */
export const isChecklistItem = (node: ProseNode) => node.type.name === "list_item" && node.attrs.checked != null;

/** The status chips directly in the item's first paragraph, last first, as [position, node]. */
function ownStatusChips(doc: ProseNode, itemPos: number): [number, ProseNode][] {
  const line = doc.nodeAt(itemPos)?.firstChild;
  if (!line || line.type.name !== "paragraph") return [];
  const chips: [number, ProseNode][] = [];
  line.forEach((child, offset) => {
    if (child.type.name === statusKind.node) chips.push([itemPos + 2 + offset, child]);
  });
  return chips.reverse();
}

/** Ticks the item's box and removes its status chips, each with one neighbouring blank. */
export function tickTaskItem(tr: Transaction, itemPos: number): Transaction {
  const item = tr.doc.nodeAt(itemPos);
  if (!item || !isChecklistItem(item)) return tr;
  tr.setNodeMarkup(itemPos, undefined, { ...item.attrs, checked: true });
  const lineStart = itemPos + 2;
  for (const [at] of ownStatusChips(tr.doc, itemPos)) {
    const lineEnd = lineStart + tr.doc.nodeAt(itemPos)!.firstChild!.content.size;
    let from = at;
    let to = at + 1;
    if (tr.doc.textBetween(lineStart, at, "", "").endsWith(" ")) from -= 1;
    else if (tr.doc.textBetween(to, Math.max(to, lineEnd), "", "").startsWith(" ")) to += 1;
    tr.delete(from, to);
  }
  return tr;
}

/** The positions of the checklist items that lie (even partly) in the selection, last first. */
function selectedChecklistItems(state: EditorState): number[] {
  const { from, to } = state.selection;
  const found: number[] = [];
  state.doc.nodesBetween(from, to, (node, pos) => {
    if (isChecklistItem(node)) found.push(pos);
    return true;
  });
  return found.sort((a, b) => b - a);
}

export const selectionHasChecklistItems = (state: EditorState) => selectedChecklistItems(state).length > 0;

/** Sets (or, for null, clears) the status of every checklist item in the selection; "done" ticks. */
export function setStatusForSelection(view: EditorView, key: string | null): void {
  const tr = view.state.tr;
  const chipType = view.state.schema.nodes[statusKind.node]!;
  for (const itemPos of selectedChecklistItems(view.state)) {
    if (key === "done") {
      tickTaskItem(tr, itemPos);
      continue;
    }
    const first = ownStatusChips(tr.doc, itemPos).at(-1);
    if (first && key === null) tr.delete(first[0], first[0] + 1);
    else if (first) tr.replaceWith(first[0], first[0] + 1, chipType.create({ status: key }));
    else if (key !== null && tr.doc.nodeAt(itemPos)?.firstChild?.type.name === "paragraph") tr.insert(itemPos + 2, chipType.create({ status: key }));
  }
  if (!tr.docChanged) return;
  view.dispatch(tr.scrollIntoView());
  view.focus();
}
