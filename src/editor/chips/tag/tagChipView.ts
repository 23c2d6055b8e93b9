// The tag chip in the rich editor, in plain DOM: a dot in the tag's colour, the name and a remove
// button; a chip whose name no saved tag has (case counts) is drawn as unknown and opens the card.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { t } from "../../../i18n/messages";
import type { Tag } from "../../../api/commands/tags";
import type { ChipDom, ChipViewContext } from "../chipConstruction";
import type { TagCardController } from "./tagCard";

export interface TagChipViewDeps {
  tags: () => readonly Tag[];
  card: TagCardController;
  /** Registers a re-render run whenever the tag list changes; answers the unregistering. */
  onTagsChanged(render: () => void): () => void;
}

function element(tag: string, className: string): HTMLElement {
  const el = document.createElement(tag);
  el.className = className;
  return el;
}

export function tagChipDom(initial: ProseNode, context: ChipViewContext, deps: TagChipViewDeps): ChipDom {
  let node = initial;
  const dom = element("span", "tsl-tag-chip");
  dom.dataset.type = "tag-chip";
  dom.contentEditable = "false";
  const dot = element("span", "tsl-tag-chip__dot");
  const label = element("span", "tsl-tag-chip__label");
  const remove = element("button", "tsl-tag-chip__delete") as HTMLButtonElement;
  remove.type = "button";
  remove.textContent = "×";
  dom.append(dot, label, remove);

  const name = () => String(node.attrs.tagName ?? "");
  const known = () => deps.tags().find((tag) => tag.name === name());

  const render = () => {
    const tag = known();
    // Without a tag of its own the chip has no colour here: the theme draws the unknown style.
    const color = tag?.color ?? "";
    dom.dataset.tagName = name();
    label.textContent = name();
    remove.title = t("tagInfoCard.removeTag");
    dot.style.background = color;
    dom.style.borderColor = color;
    dom.style.color = color;
    dom.style.background = color && `${color}22`;
    dom.classList.toggle("tsl-tag-chip--unknown", !tag);
  };

  remove.addEventListener("mousedown", (event) => {
    event.preventDefault();
    event.stopPropagation();
    const pos = context.getPos();
    if (pos === undefined) return;
    context.view.dispatch(context.view.state.tr.delete(pos, pos + node.nodeSize).scrollIntoView());
  });
  dom.addEventListener("mouseenter", () => {
    if (known()) return deps.card.closeNow();
    const rect = dom.getBoundingClientRect();
    deps.card.open({
      anchorRect: { left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom },
      tagName: name(),
    });
  });
  dom.addEventListener("mouseleave", () => deps.card.scheduleClose());

  render();
  const unregister = deps.onTagsChanged(render);
  return {
    dom,
    update(next) {
      node = next;
      render();
    },
    destroy: unregister,
  };
}
