// The note syntax in the rich editor: every group's remark plug-in, nodes, views and ProseMirror
// plug-ins, registered in one fixed order (later groups see the text earlier ones left), shared
// by the rich editor and the headless editor of the tests.
import type { Ref } from "vue";
import type { EditorView } from "@milkdown/kit/prose/view";
import { $prose } from "@milkdown/kit/utils";
import type { Tag } from "../../api/commands/tags";
import type { PickerViewState } from "../chips/pickerPlugin";
import type { TagCardController } from "../chips/tag/tagCard";
import { tagChips } from "../chips/tag/tagChips";
import { helpTriggerPlugin } from "../insertMenu/helpTrigger";
import { insertMenuPlugin, type InsertMenuViewState } from "../insertMenu/insertMenuPlugin";
import { leadingWhitespace } from "./leadingWhitespace";

export interface NoteSyntaxDeps {
  tags: Ref<readonly Tag[]>;
  tagPickerView: PickerViewState;
  tagCard: TagCardController;
  insertMenuView: InsertMenuViewState;
  onOpenHelp: () => void;
}

/** What an insert-menu item does after the menu closed, with the cursor as the position. */
export type MenuAction = (view: EditorView) => void;

export function noteSyntax(deps: NoteSyntaxDeps) {
  const tags = tagChips({ tags: deps.tags, pickerView: deps.tagPickerView, card: deps.tagCard });
  const plugins = [
    // A paragraph's leading white space, as written.
    leadingWhitespace,
    // 6: tags.
    ...tags.plugins,
    // 16: the typed help trigger.
    $prose(() => helpTriggerPlugin(deps.onOpenHelp)),
    // 17: the insert menu.
    $prose(() => insertMenuPlugin(deps.insertMenuView)),
  ];
  const menuActions: Record<string, MenuAction> = {
    tag: (view) => tags.picker.openFromMenu(view),
  };
  return { plugins, tags, menuActions, dispose: () => tags.dispose() };
}

export type NoteSyntax = ReturnType<typeof noteSyntax>;
