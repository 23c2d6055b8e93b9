// One group of the note syntax as both editors mount it: a descriptor whose `mount` gives, for
// one editor, its Milkdown plug-ins in registration order (remark plug-in, schema nodes and marks,
// node views, ProseMirror plug-ins), its insert-menu actions, the pop-ups the editor renders for
// it and its clean-up. The editors name no group: they mount what the ordered list gives.
import type { Component, Ref } from "vue";
import type { Extension } from "@codemirror/state";
import type { MilkdownPlugin } from "@milkdown/kit/ctx";
import type { EditorView } from "@milkdown/kit/prose/view";
import type { Note } from "../../api/commands/notes";
import type { Tag } from "../../api/commands/tags";
import type { InsertMenuViewState } from "../insertMenu/insertMenuPlugin";
import type { RichViewState } from "../rich/viewPosition";
import type { StatusRecord } from "./status/statusList";

/** What the editor hands every group it mounts. */
export interface NoteSyntaxHost {
  /** The vault's tags, following the list the application holds. */
  tags: Ref<readonly Tag[]>;
  /** The vault's notes, following the list the application holds: a new list after each change. */
  notes: Readonly<Ref<readonly Note[]>>;
  /** The insert menu's view state, which its pop-up reads. */
  insertMenuView: InsertMenuViewState;
  /** The open note's id, or null in an editor of no note. */
  noteId(): string | null;
  /** The checklist statuses with the user's glyphs and colours, following the settings. */
  statuses: Ref<readonly StatusRecord[]>;
  /** The note's view state on this device, read once as the editor is built. */
  viewState: RichViewState;
  /** A fold was closed (true) or opened (false). */
  onFoldToggle(key: string, collapsed: boolean): void;
  onFoldsEnabledChange(enabled: boolean): void;
  /** A branch's filter changed (null: cleared) in the note of this id; handed over 500 ms after the last change. */
  onFilterChange(noteId: string, key: string, filter: Record<string, unknown> | null): void;
  onFiltersEnabledChange(enabled: boolean): void;
  onOpenHelp(): void;
  onTagsChanged(): void;
  /** A mention's click: jump to the entry of this alias. */
  onNavigateRef(alias: string): void;
  /** A relation's click: open the note of this history id, at the heading when one is given. */
  onNavigateRel(historyId: string, heading: string | null): void;
  /** Runs with the editor's view while the editor exists; does nothing otherwise. */
  withView(action: (view: EditorView) => void): void;
}

/** What an insert-menu item does after the menu closed, with the cursor as the position. */
export type MenuAction = (view: EditorView) => void;

/** A pop-up the editor renders for a group: the component, its props now, and its event handlers. */
export interface GroupPopup {
  component: Component;
  props(): Record<string, unknown>;
  on: Record<string, (...args: never[]) => void>;
}

/** A per-note switch a group offers the note editor (folding), with its state as it follows the editor. */
export interface NoteSwitch {
  enabled: Readonly<Ref<boolean>>;
  set(enabled: boolean): void;
}

/** One group mounted on one editor. */
export interface MountedGroup {
  remark?: MilkdownPlugin[];
  nodes?: MilkdownPlugin[];
  views?: MilkdownPlugin[];
  plugins?: MilkdownPlugin[];
  /** Insert-menu item id → what it does. */
  menuActions?: Record<string, MenuAction>;
  popups?: GroupPopup[];
  /** Operations the note editor asks for by name ("scroll-to-entry"), with one text argument. */
  operations?: Record<string, (view: EditorView, arg: string) => void>;
  /** Extensions of the code editor of every code block (the rich editor's only). */
  codeBlockExtensions?: Extension[];
  /** Switches by name ("folds"). */
  switches?: Record<string, NoteSwitch>;
  dispose?(): void;
}

export interface NoteSyntaxGroup<N extends string = string, M extends MountedGroup = MountedGroup> {
  name: N;
  mount(host: NoteSyntaxHost): M;
}

/** A group's descriptor, its name kept as a literal so the mounted list is typed by name. */
export function defineGroup<N extends string, M extends MountedGroup>(name: N, mount: (host: NoteSyntaxHost) => M): NoteSyntaxGroup<N, M> {
  return { name, mount };
}
