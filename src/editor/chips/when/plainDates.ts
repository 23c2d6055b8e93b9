// Dates typed as DD.MM.YYYY in the rich editor's text, found so that the user can turn them into
// "!when" day chips the calendar sees. Code is left alone: code blocks and inline code are not
// searched.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { EditorView } from "@milkdown/kit/prose/view";
import { isCalendarDate, writeMarker } from "../../../syntax";
import { whenKind } from "./whenKind";

export interface PlainDateFinding {
  /** The date text's place in the document. */
  from: number;
  to: number;
  /** The date as written. */
  text: string;
  /** The marker it becomes. */
  token: string;
  /** YYYY-MM-DD. */
  value: string;
  /** The whole text of its line, trimmed. */
  line: string;
}

const plainDate = /(?<![\d.])(\d{2})\.(\d{2})\.(\d{4})(?![\d.])/g;

/** Every real date written as DD.MM.YYYY outside code, in document order. */
export function findPlainDates(doc: ProseNode): PlainDateFinding[] {
  const found: PlainDateFinding[] = [];
  doc.descendants((block, blockPos) => {
    if (block.type.spec.code) return false;
    if (!block.isTextblock) return true;
    const line = block.textContent.trim();
    block.forEach((child, offset) => {
      if (!child.isText || child.marks.some((mark) => mark.type.spec.code)) return;
      for (const m of child.text!.matchAll(plainDate)) {
        const value = `${m[3]}-${m[2]}-${m[1]}`;
        if (!isCalendarDate(value)) continue;
        const from = blockPos + 1 + offset + m.index;
        found.push({ from, to: from + m[0].length, text: m[0], token: writeMarker("!when", value), value, line });
      }
    });
    return false;
  });
  return found;
}

/**
 * Replaces the findings whose text is still where it was by day chips, in one transaction, the
 * last first so that the earlier places stay valid; answers how many it replaced.
 */
export function convertPlainDates(view: EditorView, findings: readonly PlainDateFinding[]): number {
  const { state } = view;
  const type = state.schema.nodes[whenKind.node]!;
  const tr = state.tr;
  let converted = 0;
  for (const finding of [...findings].sort((a, b) => b.from - a.from)) {
    if (finding.to > state.doc.content.size || state.doc.textBetween(finding.from, finding.to) !== finding.text) continue;
    tr.replaceWith(finding.from, finding.to, type.create({ value: finding.value }));
    converted += 1;
  }
  if (converted > 0) view.dispatch(tr);
  return converted;
}
