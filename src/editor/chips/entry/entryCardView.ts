// The entry card's view in plain DOM: badge, name and alias, outline and tag chips, bordered in
// the entry's colour. A press opens the entry form over it; hovering shows its own entry.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { EditorView, NodeView } from "@milkdown/kit/prose/view";
import type { Tag } from "../../../api/commands/tags";
import { entryColor, entryTagNames } from "../../../syntax";
import { caretRect } from "../../insertMenu/typedTrigger";
import { entryOfFields, type EntryFields } from "./entryFields";
import { fieldsOf, entryNodeName } from "./entryCardNode";
import { span } from "../chipDom";
import { rectOf } from "../hoverCard";
import type { EntryHover } from "./entryHover";

/** The dot of a tag chip whose name no tag has. */
export const UNKNOWN_TAG_COLOR = "#6c7086";

export interface EntryCardDeps {
  tags: () => readonly Tag[];
  hover: EntryHover;
  edit(pos: number, fields: EntryFields, anchorRect: ReturnType<typeof caretRect>): void;
}


/** One small tag chip per "#tag" marker of a tags text, the dot in its tag's colour. */
export function tagChipsOf(tagsText: string, tags: readonly Tag[]): HTMLElement[] {
  return entryTagNames(tagsText).map((name) => {
    const chip = span("tsl-tag-chip tsl-tag-chip--small");
    const dot = span("tsl-tag-chip__dot");
    dot.style.background = tags.find((tag) => tag.name === name)?.color ?? UNKNOWN_TAG_COLOR;
    const label = span("tsl-tag-chip__label");
    label.textContent = name;
    chip.append(dot, label);
    return chip;
  });
}

export function entryCardView(initial: ProseNode, view: EditorView, getPos: () => number | undefined, deps: EntryCardDeps): NodeView {
  let node = initial;
  const dom = document.createElement("div");
  dom.className = "tsl-ref-entry";
  dom.dataset.type = "ref-entry";
  dom.contentEditable = "false";
  const badge = span("tsl-ref-entry__badge");
  badge.textContent = "🔗";
  const identity = span("tsl-ref-entry__identity");
  const name = span("tsl-ref-entry__name");
  const alias = span("tsl-ref-entry__alias");
  identity.append(name, alias);
  const headline = span("tsl-ref-entry__headline");
  const tags = span("tsl-ref-entry__tags");
  dom.append(badge, identity, headline, tags);

  const render = () => {
    const fields = fieldsOf(node);
    const color = entryColor(fields);
    dom.style.borderColor = color;
    dom.style.color = color;
    badge.style.background = `${color}22`;
    name.textContent = fields.name;
    alias.textContent = fields.alias === "" ? "" : `(${fields.alias})`;
    headline.textContent = fields.outline;
    tags.replaceChildren(...tagChipsOf(fields.tagsText, deps.tags()));
  };

  dom.addEventListener("mousedown", (event) => {
    event.preventDefault();
    event.stopPropagation();
    const pos = getPos();
    if (pos === undefined) return;
    deps.hover.close();
    const fields = fieldsOf(node);
    deps.edit(pos, { ...fields, color: entryColor(fields) }, caretRect(view, pos));
  });
  dom.addEventListener("mouseenter", () => deps.hover.open(rectOf(dom), [entryOfFields(fieldsOf(node))]));
  dom.addEventListener("mouseleave", () => deps.hover.close());

  render();
  return {
    dom,
    update(next) {
      if (next.type.name !== entryNodeName) return false;
      node = next;
      render();
      return true;
    },
    stopEvent: () => false,
    ignoreMutation: () => true,
  };
}
