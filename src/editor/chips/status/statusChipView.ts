// The status chip's view: the status's glyph in its colour with its label as the tooltip; a key
// outside the five shows as written, in the neutral colour. A press opens the picker for the chip.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { ChipDom, ChipViewContext } from "../chipConstruction";
import { span } from "../chipDom";
import type { StatusRecord } from "./statusList";

export interface StatusChipDeps {
  statuses(): readonly StatusRecord[];
  /** The chip at this position, with this status, was pressed. */
  onPress(pos: number, status: string, chip: HTMLElement): void;
}

export function statusChipDom(node: ProseNode, context: ChipViewContext, deps: StatusChipDeps): ChipDom {
  const dom = span("tsl-status-chip");
  dom.dataset.type = "status-chip";
  dom.contentEditable = "false";
  let status = "";
  const render = (next: ProseNode) => {
    status = String(next.attrs.status ?? "");
    const record = deps.statuses().find((entry) => entry.key === status);
    dom.dataset.status = status;
    dom.textContent = record?.glyph ?? status;
    dom.title = record?.label ?? status;
    dom.style.color = record?.color ?? "var(--color-text-disabled)";
    dom.style.borderColor = dom.style.color;
  };
  render(node);
  dom.addEventListener("mousedown", (event) => {
    event.preventDefault();
    event.stopPropagation();
    const pos = context.getPos();
    if (pos !== undefined) deps.onPress(pos, status, dom);
  });
  return { dom, update: render };
}
