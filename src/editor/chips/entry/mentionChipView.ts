// The mention chip in plain DOM: a badge and the alias, in the entry's colour once exactly one
// entry carries the alias, drawn unresolved when none or several do (an ambiguous alias never picks
// one). It is looked up in the list the application holds, again at each change of that list.
// Hovering shows the entries found; a click jumps to the alias's entry.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { watch, type Ref } from "vue";
import type { Note } from "../../../api/commands/notes";
import { findRefEntriesByAlias, type RefEntry } from "../../../notes/entryIndex";
import { entryColor } from "../../../syntax";
import type { ChipDom, ChipViewContext } from "../chipConstruction";
import { span } from "../chipDom";
import { rectOf } from "../hoverCard";
import type { EntryHover } from "./entryHover";

export interface MentionViewDeps {
  /** The vault's notes as the application holds them, a new list after each change. */
  notes: Readonly<Ref<readonly Note[]>>;
  hover: EntryHover;
  navigate(alias: string): void;
}

export function mentionChipDom(initial: ProseNode, context: ChipViewContext, deps: MentionViewDeps): ChipDom {
  let alias: string | null = null;
  let found: RefEntry[] = [];
  const dom = span("tsl-ref-chip");
  dom.dataset.type = "ref-chip";
  dom.contentEditable = "false";
  const badge = span("tsl-ref-chip__badge", "🔗");
  const label = span("tsl-ref-chip__label");
  dom.append(badge, label);

  const paint = (color: string | null) => {
    dom.style.borderColor = color ?? "";
    dom.style.color = color ?? "";
    badge.style.background = color === null ? "" : `${color}22`;
  };

  const resolve = () => {
    found = findRefEntriesByAlias(deps.notes.value, alias!);
    const [only] = found;
    paint(found.length === 1 && only ? entryColor(only) : null);
    dom.classList.toggle("tsl-ref-chip--unresolved", found.length !== 1);
  };

  const show = (next: string) => {
    if (next === alias) return;
    alias = next;
    label.textContent = next;
    resolve();
  };

  dom.addEventListener("mouseenter", () => deps.hover.open(rectOf(dom), found));
  dom.addEventListener("mouseleave", () => deps.hover.close());
  dom.addEventListener("mousedown", (event) => {
    event.preventDefault();
    event.stopPropagation();
  });
  dom.addEventListener("click", () => {
    if (alias !== null && context.getPos() !== undefined) deps.navigate(alias);
  });

  show(String(initial.attrs.alias ?? ""));
  const stopFollowing = watch(deps.notes, resolve);
  return { dom, update: (next) => show(String(next.attrs.alias ?? "")), destroy: stopFollowing };
}
