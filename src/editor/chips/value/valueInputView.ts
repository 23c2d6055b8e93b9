// The +num and +tnum chips: a span holding a small input that edits the value in place. Every
// accepted keystroke writes the value at once; a change from elsewhere rewrites the input only
// while it is not focused; the arrow keys leave the chip at its edges.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { TextSelection } from "@milkdown/kit/prose/state";
import { formatDuration, formatNumber, parseTypedDuration } from "../../../syntax";
import type { ChipDom, ChipViewContext } from "../chipConstruction";
import { canvasFont } from "./canvasFont";
import type { ValueKind } from "./valueKinds";

/** The class of the input inside an editable chip, which the arrow keys hand focus to. */
export const CHIP_INPUT_CLASS = "tsl-num-chip__input";

interface InputRules {
  inputMode: string;
  allowed: RegExp;
  empty: string;
  show(value: number): string;
  /** The value the text stands for, or null to write nothing. */
  read(text: string): number | null;
}

const rules: Record<ValueKind["measure"], InputRules> = {
  num: {
    inputMode: "decimal",
    allowed: /^[0-9.-]*$/,
    empty: "0",
    show: formatNumber,
    read: (text) => {
      if (text === "" || text === "-") return 0;
      const value = Number(text);
      return Number.isFinite(value) ? value : null;
    },
  },
  dur: { inputMode: "text", allowed: /^[0-9:]*$/, empty: "00:00", show: formatDuration, read: parseTypedDuration },
};

let measureContext: CanvasRenderingContext2D | null | undefined;

// As wide as its text in its own font, plus its padding and 4 px.
function fitWidth(input: HTMLInputElement, empty: string) {
  const style = getComputedStyle(input);
  measureContext ??= document.createElement("canvas").getContext?.("2d") ?? null;
  const text = input.value || empty;
  const padding = (parseFloat(style.paddingLeft) || 0) + (parseFloat(style.paddingRight) || 0) + 4;
  if (!measureContext) {
    input.style.width = `calc(${text.length}ch + ${padding}px)`;
    return;
  }
  measureContext.font = canvasFont(style);
  measureContext.letterSpacing = style.letterSpacing === "normal" ? "0px" : style.letterSpacing;
  input.style.width = `${Math.ceil(measureContext.measureText(text).width) + padding}px`;
}

export function valueInputDom(initial: ProseNode, context: ChipViewContext, kind: ValueKind): ChipDom {
  const rule = rules[kind.measure];
  let node = initial;
  let ownChange = false;
  let focusedByPress = false;
  const dom = document.createElement("span");
  dom.className = kind.className;
  dom.dataset.type = kind.dataType;
  dom.contentEditable = "false";
  const input = document.createElement("input");
  input.className = CHIP_INPUT_CLASS;
  input.type = "text";
  input.inputMode = rule.inputMode;
  input.spellcheck = false;
  input.autocomplete = "off";
  dom.append(input);

  // A chip drawn from stored text is made before the editor puts it in the page, where it has no
  // font yet: it is measured once it is there.
  const fit = () => {
    if (input.isConnected) fitWidth(input, rule.empty);
    else requestAnimationFrame(() => input.isConnected && fitWidth(input, rule.empty));
  };
  const show = () => {
    input.value = rule.show(Number(node.attrs.value));
    fit();
  };
  const chipPos = () => context.getPos();
  const caretBeside = (after: boolean) => {
    const pos = chipPos();
    if (pos === undefined) return;
    const { view } = context;
    const at = after ? pos + node.nodeSize : pos;
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, at)));
    view.focus();
  };

  input.addEventListener("beforeinput", (event) => {
    if (event.data && !rule.allowed.test(event.data)) event.preventDefault();
  });
  input.addEventListener("input", () => {
    fitWidth(input, rule.empty);
    const value = rule.read(input.value);
    const pos = chipPos();
    if (value === null || pos === undefined || value === node.attrs.value) return;
    ownChange = true;
    context.view.dispatch(context.view.state.tr.setNodeAttribute(pos, "value", value));
  });
  input.addEventListener("focus", () => input.select());
  input.addEventListener("blur", () => {
    if (kind.measure === "dur") show();
  });
  input.addEventListener("mousedown", (event) => {
    event.stopPropagation();
    focusedByPress = document.activeElement !== input;
  });
  input.addEventListener("mouseup", (event) => {
    // The press that gave focus keeps the whole text selected; the next one places the caret.
    if (focusedByPress) event.preventDefault();
    focusedByPress = false;
  });
  input.addEventListener("keydown", (event) => {
    const { selectionStart: start, selectionEnd: end } = input;
    const nothingSelected = start === end;
    if (event.key === "ArrowLeft" && nothingSelected && start === 0) {
      event.preventDefault();
      caretBeside(false);
    } else if (event.key === "ArrowRight" && nothingSelected && end === input.value.length) {
      event.preventDefault();
      caretBeside(true);
    } else if (event.key === "Enter") {
      event.preventDefault();
      input.blur();
    } else if (event.key === "Escape") {
      event.preventDefault();
      caretBeside(true);
    }
  });

  show();
  return {
    dom,
    update(next) {
      node = next;
      if (ownChange) {
        ownChange = false;
        return;
      }
      if (document.activeElement !== input) show();
    },
    // Every event aimed at the input is the input's: keys, presses, text.
    stopEvent: (event) => event.target === input,
  };
}

/** The =sum and =tsum chips: read-only text that the editor keeps current. */
export function totalDom(initial: ProseNode, kind: ValueKind): ChipDom {
  const dom = document.createElement("span");
  dom.className = kind.className;
  dom.dataset.type = kind.dataType;
  dom.contentEditable = "false";
  if (kind.title) dom.title = kind.title;
  const write = kind.measure === "num" ? formatNumber : formatDuration;
  const show = (node: ProseNode) => (dom.textContent = write(Number(node.attrs.value)));
  show(initial);
  return { dom, update: show };
}
