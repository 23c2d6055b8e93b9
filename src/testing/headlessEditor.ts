// The rich editor without Crepe's view features, for tests: the same base plug-ins, remark
// transforms, schema, note-syntax plug-ins and list items, over a detached element. Markdown in → typing,
// keys and operations → Markdown out, with every report the parent would receive.
import { ref, shallowRef } from "vue";
import { Editor, defaultValueCtx, editorViewCtx, parserCtx, rootCtx, serializerCtx } from "@milkdown/kit/core";
import type { Ctx } from "@milkdown/kit/ctx";
import { clipboard } from "@milkdown/kit/plugin/clipboard";
import { history } from "@milkdown/kit/plugin/history";
import { indent, indentConfig } from "@milkdown/kit/plugin/indent";
import { trailing } from "@milkdown/kit/plugin/trailing";
import { commonmark } from "@milkdown/kit/preset/commonmark";
import { gfm } from "@milkdown/kit/preset/gfm";
import { TextSelection } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { Note } from "../api/commands/notes";
import type { Tag } from "../api/commands/tags";
import { listItemViewPlugin } from "../editor/chips/listItem/listItemView";
import { insertMenuActions } from "../editor/insertMenu/insertMenuActions";
import { newInsertMenuView } from "../editor/insertMenu/insertMenuPlugin";
import { mountNoteSyntax } from "../editor/rich/mountSyntax";
import { noPauses, progressiveOpen } from "../editor/rich/progressiveOpen";
import { useRichBase } from "../editor/rich/richBase";
import { routeReports, startSession, type RichSession } from "../editor/rich/richSession";
import { readViewState } from "../editor/rich/viewPosition";
import { checklistStatusList, type StatusRecord } from "../editor/chips/status/statusList";

export interface HeadlessOptions {
  tags?: Tag[];
  /** The vault's notes as the application would hold them; none by default. */
  notes?: readonly Note[];
  /** The open note's id; none by default. */
  noteId?: string;
  /** The checklist statuses; the built-in ones by default. */
  statuses?: StatusRecord[];
  /** The note's view state text; none by default. */
  viewState?: string;
  /** Runs once the first screen of a big note is in the editor, before the rest is read. */
  whileLoading?: (view: EditorView) => void;
}

export async function headlessEditor(stored: string, options: HeadlessOptions = {}) {
  const changes: string[] = [];
  const saves: number[] = [];
  let helpOpened = 0;
  let tagsChanged = 0;
  /** Every jump the chips asked for, as [kind, target, heading]. */
  const navigations: [string, string, string | null][] = [];
  /** Every view-state change the editor reported, as [event, ...arguments]. */
  const viewStateEvents: unknown[][] = [];
  const tags = ref<readonly Tag[]>(options.tags ?? []);
  // A test changes the held list by giving a new one, as the application's store does.
  const notes = shallowRef<readonly Note[]>(options.notes ?? []);
  const statuses = ref<readonly StatusRecord[]>(options.statuses ?? checklistStatusList());
  const insertMenuView = newInsertMenuView();
  let liveView: EditorView | null = null;
  const syntax = mountNoteSyntax({
    tags,
    notes,
    statuses,
    insertMenuView,
    noteId: () => options.noteId ?? null,
    onOpenHelp: () => (helpOpened += 1),
    onTagsChanged: () => (tagsChanged += 1),
    viewState: readViewState(options.viewState ?? "{}"),
    onFoldToggle: (key, collapsed) => viewStateEvents.push(["fold-toggle", key, collapsed]),
    onFoldsEnabledChange: (enabled) => viewStateEvents.push(["folds-enabled-change", enabled]),
    onFilterChange: (noteId, key, filter) => viewStateEvents.push(["filter-change", noteId, key, filter]),
    onFiltersEnabledChange: (enabled) => viewStateEvents.push(["filters-enabled-change", enabled]),
    onNavigateRef: (alias) => navigations.push(["ref", alias, null]),
    onNavigateRel: (historyId, heading) => navigations.push(["rel", historyId, heading]),
    withView: (action) => {
      if (liveView) action(liveView);
    },
  });

  const root = document.createElement("div");
  document.body.append(root);
  let session: RichSession | null = null;
  const opening = progressiveOpen(stored);
  const editor = Editor.make()
    .config((ctx) => {
      ctx.set(rootCtx, root);
      ctx.set(defaultValueCtx, opening.first);
      ctx.update(indentConfig.key, (value) => ({ ...value, size: 4 }));
    })
    .use(commonmark)
    .use(history)
    .use(indent)
    .use(trailing)
    .use(clipboard)
    .use(gfm);
  useRichBase(editor);
  editor.use([opening.plugin, syntax.plugins, listItemViewPlugin].flat());
  routeReports(editor, () => session);
  await editor.create();
  // Read in the same pieces as in the window, without waiting between them.
  const whileLoading = options.whileLoading;
  const pauses = whileLoading ? { ...noPauses, firstPaint: async () => whileLoading(editor.action((ctx) => ctx.get(editorViewCtx))) } : noPauses;
  await opening.load(editor, pauses);
  session = startSession(
    editor,
    stored,
    { onChange: (markdown) => changes.push(markdown), onSave: () => saves.push(Date.now()) },
    opening.untyped(),
  );
  const live = session;
  const view: EditorView = editor.action((ctx) => ctx.get(editorViewCtx));
  liveView = view;
  const menu = insertMenuActions({
    run: (action: (ctx: Ctx) => void) => editor.action(action),
    viewState: insertMenuView,
    actions: syntax.menuActions,
    onOpenHelp: () => (helpOpened += 1),
  });

  /** Types as a user does: each character through the text-input hooks, else inserted. */
  const type = (text: string) => {
    for (const char of text) {
      const { from, to } = view.state.selection;
      const handled = view.someProp("handleTextInput", (f) => f(view, from, to, char, () => view.state.tr.insertText(char, from, to)));
      if (!handled) view.dispatch(view.state.tr.insertText(char, from, to));
    }
  };

  return {
    editor,
    view,
    syntax,
    menu,
    tags,
    notes,
    statuses,
    insertMenuView,
    session: live,
    changes,
    saves,
    navigations,
    viewStateEvents,
    get helpOpened() {
      return helpOpened;
    },
    get tagsChanged() {
      return tagsChanged;
    },
    /** The document as the rich view writes it now. */
    markdown: () => live.serialize(),
    /** Reads Markdown with the editor's parser. */
    read: (markdown: string): ProseNode => editor.action((ctx) => ctx.get(parserCtx)(markdown)),
    /** Writes a document with the editor's serializer. */
    write: (doc: ProseNode): string => editor.action((ctx) => ctx.get(serializerCtx)(doc)),
    type,
    /** A key press as the editor's key handlers see it; answers whether one handled it. */
    press: (key: string) =>
      view.someProp("handleKeyDown", (f) => f(view, new KeyboardEvent("keydown", { key, bubbles: true }))) ?? false,
    /** Puts the cursor at the end of the first textblock that holds the text, or at the end. */
    cursorAfter(text: string) {
      let at = view.state.doc.content.size;
      view.state.doc.descendants((node, pos) => {
        if (!node.isTextblock || at !== view.state.doc.content.size) return node.isBlock;
        const offset = node.textContent.indexOf(text);
        if (offset >= 0) at = pos + 1 + offset + text.length;
        return false;
      });
      view.dispatch(view.state.tr.setSelection(TextSelection.near(view.state.doc.resolve(at))));
    },
    /** The editor goes away as the component's unmount does it. */
    async destroy() {
      live.reports.dispose();
      liveView = null;
      syntax.dispose();
      await editor.destroy();
      root.remove();
    },
  };
}

export type HeadlessEditor = Awaited<ReturnType<typeof headlessEditor>>;
