// Beside a logged +tnum on the same line, a closed window's chip compares the line's +tnum total
// with the window's length: a node decoration on each when chip of such a line.
import { Decoration } from "@milkdown/kit/prose/view";
import { parseWhen, windowLength } from "../../../syntax";
import { lineDecorationPlugin } from "../lineDecorations";
import { tnumKind } from "../value/valueKinds";
import { whenKind } from "./whenKind";

/** What the decoration hands the chip's view. */
export interface WhenGap {
  logged: number;
  length: number;
}

export const WHEN_GAP_SPEC = "whenGap";

export function whenGapPlugin() {
  return lineDecorationPlugin("whenGap", (line, start) => {
    let logged: number | null = null;
    line.forEach((child) => {
      if (child.type.name === tnumKind.node) logged = (logged ?? 0) + Number(child.attrs.value);
    });
    if (logged === null) return [];
    const decorations: Decoration[] = [];
    line.forEach((child, offset) => {
      if (child.type.name !== whenKind.node) return;
      const when = parseWhen(String(child.attrs.value));
      const length = when && windowLength(when);
      if (length === null || length === undefined) return;
      const gap: WhenGap = { logged: logged!, length };
      decorations.push(Decoration.node(start + offset, start + offset + child.nodeSize, {}, { [WHEN_GAP_SPEC]: gap }));
    });
    return decorations;
  });
}
