// The typed help trigger and the insert menu's plug-in as entries of the note syntax's ordered
// list; the menu's pop-up is the editor's own, since every group's items appear in it.
import { $prose } from "@milkdown/kit/utils";
import { defineGroup } from "../chips/noteSyntaxGroup";
import { helpTriggerPlugin } from "./helpTrigger";
import { insertMenuPlugin } from "./insertMenuPlugin";

export const helpTriggerGroup = defineGroup("helpTrigger", (host) => ({
  plugins: [$prose(() => helpTriggerPlugin(() => host.onOpenHelp()))],
}));

export const insertMenuGroup = defineGroup("insertMenu", (host) => ({
  plugins: [$prose(() => insertMenuPlugin(host.insertMenuView))],
}));
