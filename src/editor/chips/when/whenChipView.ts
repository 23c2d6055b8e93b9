// The when chip: its label, the running time of an open window (refreshed every minute while it
// is open) or, beside a logged +tnum, the logged total "of" the window's length.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { Decoration } from "@milkdown/kit/prose/view";
import { formatDuration, formatWhenLabel, parseWhen, runningMinutes, windowLength } from "../../../syntax";
import type { ChipDom } from "../chipConstruction";
import { decorationSpec } from "../lineDecorations";
import { WHEN_GAP_SPEC, type WhenGap } from "./whenGap";

const minuteMs = 60_000;

export function whenChipDom(initial: ProseNode, decorations: readonly Decoration[], onPress: (dom: HTMLElement) => void): ChipDom {
  const dom = document.createElement("span");
  dom.className = "tsl-when-chip";
  dom.dataset.type = "when-chip";
  dom.contentEditable = "false";
  let node = initial;
  let gap = decorationSpec<WhenGap>(decorations, WHEN_GAP_SPEC);
  let timer: ReturnType<typeof setInterval> | null = null;

  const stopTimer = () => {
    if (timer !== null) clearInterval(timer);
    timer = null;
  };
  const render = () => {
    const raw = String(node.attrs.value ?? "");
    const when = parseWhen(raw);
    const length = when && windowLength(when);
    const running = when && runningMinutes(when, new Date());
    let text = when ? formatWhenLabel(when) : raw;
    if (running !== null && running !== undefined) text += ` · ${formatDuration(running)}`;
    else if (gap && length !== null) text += ` · ${formatDuration(gap.logged)} of ${formatDuration(gap.length)}`;
    dom.textContent = text;
    dom.dataset.value = raw;
    dom.dataset.precision = when?.precision ?? "";
    toggleData(dom, "open", when?.open ? "true" : null);
    toggleData(dom, "gap", gap && length !== null ? String(gap.length - gap.logged) : null);
    toggleData(dom, "minutes", length === null || length === undefined ? null : String(length));
    dom.classList.toggle("tsl-when-chip--open", when?.open === true);
    dom.classList.toggle("tsl-when-chip--gap", gap !== null && length !== null);
    if (when?.open && timer === null) timer = setInterval(render, minuteMs);
    if (!when?.open) stopTimer();
  };

  dom.addEventListener("mousedown", (event) => {
    event.preventDefault();
    event.stopPropagation();
    onPress(dom);
  });
  render();
  return {
    dom,
    update(next, nextDecorations) {
      node = next;
      gap = decorationSpec<WhenGap>(nextDecorations, WHEN_GAP_SPEC);
      render();
    },
    destroy: stopTimer,
  };
}

function toggleData(dom: HTMLElement, name: string, value: string | null) {
  if (value === null) delete dom.dataset[name];
  else dom.dataset[name] = value;
}
