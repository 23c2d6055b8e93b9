// The secret chip in the rich editor, in plain DOM: its label; a mouse-down opens the secret form
// over the chip with its fields, so the editor keeps its selection.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { chipFields, type ChipDom, type ChipViewContext } from "../chipConstruction";
import { secretKind, secretLabel, withSecretDefaults, type SecretChipFields } from "./secretKind";

export function secretChipDom(
  initial: ProseNode,
  context: ChipViewContext,
  openForm: (position: number, fields: SecretChipFields) => void,
): ChipDom {
  let node = initial;
  const dom = document.createElement("span");
  dom.className = "tsl-secret-chip";
  dom.dataset.type = secretKind.dataType;
  dom.contentEditable = "false";
  const render = () => (dom.textContent = secretLabel(withSecretDefaults(chipFields(secretKind, node))));
  dom.addEventListener("mousedown", (event) => {
    event.preventDefault();
    event.stopPropagation();
    const pos = context.getPos();
    if (pos !== undefined) openForm(pos, withSecretDefaults(chipFields(secretKind, node)));
  });
  render();
  return {
    dom,
    update(next) {
      node = next;
      render();
    },
  };
}
