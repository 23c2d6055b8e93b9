// What the editor toolbar and the editor's keys act on: the shown editor's formatting, its insert
// groups and its per-note switches. The note editor offers these; the window's commands run them.
import type { Rect } from "../../popups/placePopup";
import { insertCatalog, insertGroups, type InsertGroup } from "../insertMenu/insertCatalog";

export const formatKinds = ["bold", "italic", "strikethrough", "code", "link"] as const;
export type FormatKind = (typeof formatKinds)[number];

/** Each formatting command: its command id, its tooltip and the label of its button. */
export const formatCommands: readonly { kind: FormatKind; id: string; labelKey: string; glyph: string }[] = [
  { kind: "bold", id: "format-bold", labelKey: "editorToolbar.bold", glyph: "B" },
  { kind: "italic", id: "format-italic", labelKey: "editorToolbar.italic", glyph: "I" },
  { kind: "strikethrough", id: "format-strikethrough", labelKey: "editorToolbar.strikethrough", glyph: "S" },
  { kind: "code", id: "format-code", labelKey: "editorToolbar.code", glyph: "</>" },
  { kind: "link", id: "format-link", labelKey: "editorToolbar.link", glyph: "⛓" },
];

export type SymbolGroup = Exclude<InsertGroup, "other">;
const sigils: Record<SymbolGroup, string> = { name: "#", point: "@", track: "!", count: "+", total: "=", blocks: "¶" };

/** The symbol menus in the order the toolbar shows them: every insert group but "other". */
export const symbolMenus: readonly { group: SymbolGroup; sigil: string }[] = insertGroups
  .filter((group): group is SymbolGroup => group !== "other")
  .map((group) => ({ group, sigil: sigils[group] }));

/** A symbol menu's tooltip: its title name, then its items ("# Name it: Tag, Entry"). */
export function symbolMenuTitle(group: SymbolGroup, t: (key: string) => string): string {
  const items = insertCatalog.filter((item) => item.group === group).map((item) => t(item.labelKey));
  return `${t(`insertMenu.group.${group}`)}: ${items.join(", ")}`;
}

export interface EditorTools {
  /** The rich editor is shown: formatting, insert groups and the switches are its own. */
  rich(): boolean;
  format(kind: FormatKind): void;
  /** Opens the group's insert menu under the rectangle, or closes it when it is open. */
  toggleInsertGroup(group: SymbolGroup, rect: Rect): void;
  /** Carries out an item of the insert catalogue at the cursor (the ribbon's items). */
  pickInsertItem(id: string): void;
  cursorInListItem(): boolean;
  setFolds(enabled: boolean): void;
  setFilters(enabled: boolean): void;
}
