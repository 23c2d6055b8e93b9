// Numbers into durations and back in the rich editor, over the whole lines of the selection:
// +num and =sum chips become +tnum and =tsum (hours into minutes) or the reverse, and plans of
// the other kind get their converted text; one transaction, after which the totals follow.
import type { EditorView } from "@milkdown/kit/prose/view";
import { MARKER_NODES, convertPlan, hoursToMinutes, minutesToHours, type NumberTarget } from "../../../syntax";
import { numKind, sumKind, tnumKind, tsumKind } from "./valueKinds";

const planNode = MARKER_NODES["=plan"]!;
// Each chip that converts to the target, and what it becomes.
const becomes: Record<NumberTarget, Map<string, { node: string; value: (v: number) => number | null }>> = {
  time: new Map([
    [numKind.node, { node: tnumKind.node, value: hoursToMinutes }],
    [sumKind.node, { node: tsumKind.node, value: hoursToMinutes }],
  ]),
  number: new Map([
    [tnumKind.node, { node: numKind.node, value: minutesToHours }],
    [tsumKind.node, { node: sumKind.node, value: minutesToHours }],
  ]),
};

interface Conversion {
  pos: number;
  node?: string;
  value: number | string;
}

function conversionsInSelection(view: EditorView, target: NumberTarget): Conversion[] {
  const { $from, $to } = view.state.selection;
  const found: Conversion[] = [];
  view.state.doc.nodesBetween($from.start(), $to.end(), (node, pos) => {
    const chip = becomes[target].get(node.type.name);
    if (chip) {
      const value = chip.value(Number(node.attrs.value));
      if (value !== null) found.push({ pos, node: chip.node, value });
    } else if (node.type.name === planNode) {
      const plan = convertPlan(String(node.attrs.value), target);
      if (plan !== null) found.push({ pos, value: plan });
    }
    return true;
  });
  return found;
}

/** How many chips of the selection's lines convert each way. */
export function convertibleInSelection(view: EditorView): Record<NumberTarget, number> {
  return { time: conversionsInSelection(view, "time").length, number: conversionsInSelection(view, "number").length };
}

/** Converts the chips of the selection's lines to the target; answers how many it converted. */
export function convertNumbersInSelection(view: EditorView, target: NumberTarget): number {
  const conversions = conversionsInSelection(view, target);
  if (conversions.length === 0) return 0;
  const { tr, schema } = view.state;
  for (const { pos, node, value } of conversions) {
    if (node) tr.setNodeMarkup(pos, schema.nodes[node]!, { value });
    else tr.setNodeAttribute(pos, "value", value);
  }
  view.dispatch(tr);
  view.focus();
  return conversions.length;
}
