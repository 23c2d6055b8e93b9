// Mounts the note syntax's ordered list on one editor: every group's Milkdown plug-ins in the
// list's order, their insert-menu actions and pop-ups gathered, and one clean-up for them all.
import type { MilkdownPlugin } from "@milkdown/kit/ctx";
import type { EditorView } from "@milkdown/kit/prose/view";
import type { GroupPopup, MenuAction, MountedGroup, NoteSwitch, NoteSyntaxHost } from "../chips/noteSyntaxGroup";
import { noteSyntaxGroups } from "./noteSyntax";
import { writerRules } from "./writerRules";

type Listed = (typeof noteSyntaxGroups)[number];
type MountedByName = { [G in Listed as G["name"]]: ReturnType<G["mount"]> };

const pluginsOf = (group: MountedGroup): MilkdownPlugin[] => [
  ...(group.remark ?? []),
  ...(group.nodes ?? []),
  ...(group.views ?? []),
  ...(group.plugins ?? []),
];

export function mountNoteSyntax(host: NoteSyntaxHost) {
  const mounted: [string, MountedGroup][] = noteSyntaxGroups.map((group) => [group.name, group.mount(host)]);
  const groups = mounted.map(([, group]) => group);
  const menuActions: Record<string, MenuAction> = Object.assign({}, ...groups.map((group) => group.menuActions ?? {}));
  const popups: GroupPopup[] = groups.flatMap((group) => group.popups ?? []);
  const operations: Record<string, (view: EditorView, arg: string) => void> = Object.assign({}, ...groups.map((group) => group.operations ?? {}));
  const switches: Record<string, NoteSwitch> = Object.assign({}, ...groups.map((group) => group.switches ?? {}));
  return {
    ...(Object.fromEntries(mounted) as MountedByName),
    // The writer's rules (a paragraph's leading white space as written, among them) before any group.
    plugins: [...writerRules, ...groups.flatMap(pluginsOf)],
    menuActions,
    popups,
    operations,
    codeBlockExtensions: groups.flatMap((group) => group.codeBlockExtensions ?? []),
    switches,
    dispose: () => groups.forEach((group) => group.dispose?.()),
  };
}

export type NoteSyntax = ReturnType<typeof mountNoteSyntax>;
