// The operations the rich editor offers the note editor, on the editor that exists now (none
// before it is created and after it is destroyed: then each does nothing or answers empty).
import type { Editor } from "@milkdown/kit/core";
import { commandsCtx, editorViewCtx, parserCtx, serializerCtx, type CmdKey } from "@milkdown/kit/core";
import type { Ctx } from "@milkdown/kit/ctx";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { Slice } from "@milkdown/kit/prose/model";
import { AllSelection } from "@milkdown/kit/prose/state";
import { wrapInList } from "@milkdown/kit/prose/schema-list";
import type { EditorView } from "@milkdown/kit/prose/view";
import {
  toggleEmphasisCommand,
  toggleInlineCodeCommand,
  toggleLinkCommand,
  toggleStrongCommand,
} from "@milkdown/kit/preset/commonmark";
import { toggleStrikethroughCommand } from "@milkdown/kit/preset/gfm";
import { readClipboardText, writeClipboardText } from "../../api/clipboardText";
import { convertibleInSelection, convertNumbersInSelection } from "../chips/value/numberConversion";
import { convertPlainDates, findPlainDates, type PlainDateFinding } from "../chips/when/plainDates";
import { cutKeepingHidden, visibleSelection } from "../chips/filter/filterClipboard";
import type { NoteTextEditor, NumberConversion, NumberConversions, PlainDateConversions } from "../noteTextEditor";
import { withoutExtractedGap } from "./extractedGap";
import { normalizeHeadingText } from "./integrity";
import { navigateToHit } from "./searchHitFlash";
import { crossModeMarker, jumpToCrossModeMarker, placeCursor } from "./viewPosition";

const secretReference = /@secret\\?\[[^\]]+\]/;

export function richOperations(editor: () => Editor | null) {
  const withCtx = <T>(fallback: T, action: (ctx: Ctx, view: EditorView) => T): T => {
    const current = editor();
    if (!current) return fallback;
    return current.action((ctx) => action(ctx, ctx.get(editorViewCtx)));
  };

  /** The page's selected text when its selection is not collapsed and starts inside the editor. */
  const pageSelection = (view: EditorView): string | null => {
    const selection = document.getSelection();
    if (!selection || selection.isCollapsed || !selection.anchorNode) return null;
    return view.dom.contains(selection.anchorNode) ? selection.toString() : null;
  };

  const selectionMarkdown = (ctx: Ctx, view: EditorView): string | null => {
    const { state } = view;
    if (state.selection.empty) return pageSelection(view);
    // The range with the blocks around it, as a document of its own, without rows a filter hides.
    const doc = visibleSelection(state) ?? state.doc.cut(state.selection.from, state.selection.to);
    const markdown = ctx.get(serializerCtx)(doc).trim();
    return markdown === "" ? pageSelection(view) : markdown;
  };

  const parse = (ctx: Ctx, markdown: string): ProseNode | null => {
    try {
      return ctx.get(parserCtx)(markdown);
    } catch {
      return null;
    }
  };

  const extract = (): { extracted: string; remaining: string } | null =>
    withCtx(null, (ctx, view) => {
      if (view.state.selection.empty) return null;
      const extracted = selectionMarkdown(ctx, view) ?? "";
      // Rows a filter hides stay in the note.
      view.dispatch(withoutExtractedGap(cutKeepingHidden(view.state) ?? view.state.tr.deleteSelection()));
      return { extracted, remaining: ctx.get(serializerCtx)(view.state.doc) };
    });

  const run = <T>(key: CmdKey<T>) =>
    withCtx(undefined, (ctx) => {
      ctx.get(commandsCtx).call(key);
    });

  const operations: Omit<NoteTextEditor, "findState" | "ready" | "openFindBar" | "closeFindBar" | "setFindQueryText" | "setFindReplaceText" | "findNext" | "findPrevious" | "replaceCurrentMatch" | "replaceAllMatches" | "replaceText"> = {
    hasSelection: () => withCtx(false, (_ctx, view) => !view.state.selection.empty || pageSelection(view) !== null),
    keepSelection: () =>
      withCtx(
        () => {},
        (_ctx, view) => {
          const { doc, selection } = view.state;
          return () => {
            if (view.state.doc === doc && !view.state.selection.eq(selection)) view.dispatch(view.state.tr.setSelection(selection));
          };
        },
      ),
    serializeSelection: () => withCtx(null, selectionMarkdown),
    getCursorPos: () => withCtx(0, (_ctx, view) => view.state.selection.from),
    hasSecretsInSelection: () => withCtx(false, (ctx, view) => secretReference.test(selectionMarkdown(ctx, view) ?? "")),
    async copySelection() {
      const text = withCtx(null, selectionMarkdown);
      if (text !== null) await writeClipboardText(text);
    },
    async cutSelection() {
      const result = extract();
      if (!result) return null;
      await writeClipboardText(result.extracted);
      return { remaining: result.remaining };
    },
    extractSelection: extract,
    async pasteSelection() {
      const text = await readClipboardText();
      if (text === "") return;
      withCtx(undefined, (ctx, view) => {
        view.focus();
        const doc = parse(ctx, text);
        if (!doc) return;
        const single = doc.childCount === 1 && doc.firstChild!.isTextblock;
        const content = single ? doc.firstChild!.content : doc.content;
        view.dispatch(view.state.tr.replaceSelection(new Slice(content, 0, 0)).scrollIntoView());
      });
    },
    selectAll: () =>
      withCtx(undefined, (_ctx, view) => {
        view.focus();
        view.dispatch(view.state.tr.setSelection(new AllSelection(view.state.doc)));
      }),
    insertMarkdownAt: (position, markdown) =>
      withCtx(undefined, (ctx, view) => {
        const doc = parse(ctx, markdown);
        if (!doc) return;
        view.focus();
        const $pos = view.state.doc.resolve(Math.max(0, Math.min(position, view.state.doc.content.size)));
        const at = $pos.depth === 0 ? $pos.pos : $pos.pos === $pos.start(1) ? $pos.before(1) : $pos.after(1);
        view.dispatch(view.state.tr.insert(at, doc.content).scrollIntoView());
      }),
    turnSelectionIntoChecklist: () =>
      withCtx(false, (_ctx, view) => {
        const { state } = view;
        const listItem = state.schema.nodes.list_item!;
        const items = (doc: ProseNode, from: number, to: number) => {
          const found: number[] = [];
          doc.nodesBetween(from, to, (node, pos) => {
            if (node.type === listItem) found.push(pos);
          });
          return found;
        };
        let tr = state.tr;
        const { from, to } = state.selection;
        if (items(state.doc, from, to).length === 0) {
          let wrapped = null as typeof tr | null;
          wrapInList(state.schema.nodes.bullet_list!)(state, (next) => (wrapped = next));
          if (!wrapped) return false;
          tr = wrapped;
        }
        const range = { from: tr.mapping.map(from, -1), to: tr.mapping.map(to, 1) };
        for (const pos of items(tr.doc, range.from, range.to)) {
          const node = tr.doc.nodeAt(pos)!;
          if (node.attrs.checked == null) tr.setNodeMarkup(pos, undefined, { ...node.attrs, checked: false });
        }
        if (!tr.docChanged) return false;
        view.dispatch(tr);
        view.focus();
        return true;
      }),
    getCrossModeMarker: () => withCtx(null, (_ctx, view) => crossModeMarker(view)),
    jumpToCrossModeMarker: (marker) => withCtx(undefined, (_ctx, view) => jumpToCrossModeMarker(view, marker)),
    navigateToHit: (text, occurrence) => withCtx(undefined, (_ctx, view) => navigateToHit(view, text, occurrence)),
  };

  /** The first heading whose text, white space collapsed, is `text`: the cursor goes to its start. */
  const scrollToHeading = (text: string) =>
    withCtx(undefined, (_ctx, view) => {
      let found: number | null = null;
      view.state.doc.descendants((node, pos) => {
        if (found !== null) return false;
        if (node.type.name === "heading" && normalizeHeadingText(node.textContent) === text) found = pos + 1;
        return found === null && !node.isTextblock;
      });
      if (found !== null) placeCursor(view, found);
    });

  const conversions: NumberConversions = {
    convertibleInSelection: () => withCtx({ time: 0, number: 0 }, (_ctx, view) => convertibleInSelection(view)),
    convertNumbersInSelection: (kind: NumberConversion) => withCtx(0, (_ctx, view) => convertNumbersInSelection(view, kind)),
  };
  const plainDates: PlainDateConversions = {
    findPlainDates: () => withCtx([], (_ctx, view) => findPlainDates(view.state.doc)),
    convertPlainDates: (findings: readonly PlainDateFinding[]) => withCtx(0, (_ctx, view) => convertPlainDates(view, findings)),
  };

  return {
    ...operations,
    ...conversions,
    ...plainDates,
    scrollToHeading,
    triggerBold: () => run(toggleStrongCommand.key),
    triggerItalic: () => run(toggleEmphasisCommand.key),
    triggerStrikethrough: () => run(toggleStrikethroughCommand.key),
    triggerCode: () => run(toggleInlineCodeCommand.key),
    triggerLink: () => run(toggleLinkCommand.key),
    /** Runs with the editor's context while it exists. */
    run: (action: (ctx: Ctx) => void) => withCtx(undefined, (ctx) => action(ctx)),
  };
}
