// The tag chip in the rich editor, in plain DOM: a dot in the tag's colour, the name and a remove
// button; a chip whose name no saved tag has (case counts) is drawn as unknown and opens the card.
// A big note holds hundreds of chips and the page styles and lays out each of their boxes, so a
// chip keeps few: the dot is drawn by the chip's own `::before`, and the remove control is a plain
// span drawn as the button until the pointer first enters the chip, which puts the real button
// (with its title) in its place.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { t } from "../../../i18n/messages";
import type { Tag } from "../../../api/commands/tags";
import type { ChipDom, ChipViewContext } from "../chipConstruction";
import { span } from "../chipDom";
import type { TagCardController } from "./tagCard";

export interface TagChipViewDeps {
  tags: () => readonly Tag[];
  card: TagCardController;
  /** Registers a re-render run whenever the tag list changes; answers the unregistering. */
  onTagsChanged(render: () => void): () => void;
}

const REMOVE = "tsl-tag-chip__delete";
// A name this short never reaches the chip's widest, so its label needs no clipping box: the engine
// gives each clipping box a layer of its own, walked after every key's layout.
const FITS = "tsl-tag-chip__label--fits";
const FITTING_LENGTH = 10;
const REMOVE_GLYPH = "×";

export function tagChipDom(initial: ProseNode, context: ChipViewContext, deps: TagChipViewDeps): ChipDom {
  let node = initial;
  const dom = span("tsl-tag-chip");
  dom.dataset.type = "tag-chip";
  dom.contentEditable = "false";
  const label = span("tsl-tag-chip__label");
  let remove: HTMLElement = span(REMOVE, REMOVE_GLYPH);
  // A control drawn as a glyph: no part of the text a reader copies off the screen.
  remove.setAttribute("aria-hidden", "true");
  dom.append(label, remove);

  const name = () => String(node.attrs.tagName ?? "");
  const known = () => deps.tags().find((tag) => tag.name === name());

  const render = () => {
    const tag = known();
    // Without a tag of its own the chip has no colour here: the theme draws the unknown style.
    const color = tag?.color ?? "";
    dom.dataset.tagName = name();
    label.textContent = name();
    label.classList.toggle(FITS, [...name()].length <= FITTING_LENGTH);
    dom.style.borderColor = color;
    dom.style.color = color;
    dom.style.background = color && `${color}22`;
    dom.classList.toggle("tsl-tag-chip--unknown", !tag);
  };

  const realButton = () => {
    if (remove instanceof HTMLButtonElement) return;
    const button = document.createElement("button");
    button.type = "button";
    button.className = REMOVE;
    button.textContent = REMOVE_GLYPH;
    button.title = t("tagInfoCard.removeTag");
    remove.replaceWith(button);
    remove = button;
  };

  dom.addEventListener("mousedown", (event) => {
    if (!(event.target instanceof Element) || !event.target.closest(`.${REMOVE}`)) return;
    event.preventDefault();
    event.stopPropagation();
    const pos = context.getPos();
    if (pos === undefined) return;
    context.view.dispatch(context.view.state.tr.delete(pos, pos + node.nodeSize).scrollIntoView());
  });
  dom.addEventListener("mouseenter", () => {
    realButton();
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
