// The plan chip: "◎" and the label its verdict decoration hands over (the stored value while it
// has none); a press opens the plan form on it.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { Decoration } from "@milkdown/kit/prose/view";
import type { ChipDom } from "../chipConstruction";
import { decorationSpec } from "../lineDecorations";
import { PLAN_DISPLAY_SPEC, type PlanDisplay } from "./planVerdictPlugin";

export function planChipDom(initial: ProseNode, decorations: readonly Decoration[], onPress: () => void): ChipDom {
  const dom = document.createElement("span");
  dom.className = "tsl-plan-chip";
  dom.dataset.type = "plan-chip";
  dom.contentEditable = "false";
  const glyph = document.createElement("span");
  glyph.className = "tsl-plan-chip__glyph";
  glyph.textContent = "◎";
  const label = document.createElement("span");
  label.className = "tsl-plan-chip__label";
  dom.append(glyph, label);
  const show = (node: ProseNode, marks: readonly Decoration[]) => {
    label.textContent = decorationSpec<PlanDisplay>(marks, PLAN_DISPLAY_SPEC)?.label ?? String(node.attrs.value ?? "");
  };
  dom.addEventListener("mousedown", (event) => {
    event.preventDefault();
    event.stopPropagation();
    onPress();
  });
  show(initial, decorations);
  return { dom, update: show };
}
