// The pattern every picker opened from the text follows: a typed trigger (or the insert menu's
// open message) opens it with {startPos, query, fromMenu}; startPos follows every edit; the query
// is the text typed since; a view state for the pop-up is published after each update. A commit
// replaces the trigger's range unless the menu opened the picker, a cancel deletes it. Its edits
// scroll the selection into view: without that ProseMirror keeps the scroll position by probing
// the page with elementFromPoint, a forced layout in this engine.
import { Plugin, PluginKey, type EditorState, type Transaction } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { Rect } from "../../popups/placePopup";
import { caretRect, triggerRange, typedTriggerAt } from "../insertMenu/typedTrigger";

export interface PickerState {
  startPos: number;
  query: string;
  fromMenu: boolean;
}

/** What the picker's pop-up reads. */
export interface PickerViewState {
  active: boolean;
  insertPos: number;
  query: string;
  anchorRect: Rect | null;
  /** The insert menu opened it: there is no trigger to replace. */
  fromMenu: boolean;
}

export const closedPickerView = (): PickerViewState => ({ active: false, insertPos: 0, query: "", anchorRect: null, fromMenu: false });

type PickerMeta = { open: { startPos: number; fromMenu: boolean } } | { close: true };

export interface PickerOptions {
  key: string;
  /** The typed trigger, "#tag ", as the note syntax's trigger table holds it. */
  trigger: string;
  /** Typed input that keeps the picker open; anything else closes it (and is typed). */
  keepsOpen: RegExp;
  /** The reactive record the pop-up reads. */
  viewState: PickerViewState;
}

export interface Picker {
  key: PluginKey<PickerState | null>;
  plugin: Plugin<PickerState | null>;
  /** The insert menu's open message: the picker at the cursor, nothing to replace. */
  openFromMenu(view: EditorView): void;
  /** Puts `node` in place of the trigger and the query (or at `position` when there is none). */
  commit(view: EditorView, position: number, node: ProseNode): void;
  /** Removes the trigger and the query, unless the menu opened the picker. */
  cancel(view: EditorView): void;
  /** Marks a transaction of the caller's own as the one that closes the picker. */
  close(tr: Transaction): Transaction;
}

export function pickerPlugin(options: PickerOptions): Picker {
  const key = new PluginKey<PickerState | null>(options.key);
  const close = (tr: Transaction) => tr.setMeta(key, { close: true } satisfies PickerMeta);

  const publish = (view: EditorView) => {
    const state = key.getState(view.state);
    if (!state) return Object.assign(options.viewState, closedPickerView());
    Object.assign(options.viewState, {
      active: true,
      insertPos: state.startPos,
      query: state.query,
      anchorRect: caretRect(view, state.startPos),
      fromMenu: state.fromMenu,
    });
  };

  const plugin = new Plugin<PickerState | null>({
    key,
    state: {
      init: () => null,
      apply(tr, value, _old, next: EditorState): PickerState | null {
        const meta = tr.getMeta(key) as PickerMeta | undefined;
        if (meta && "close" in meta) return null;
        if (meta && "open" in meta) return { startPos: meta.open.startPos, query: "", fromMenu: meta.open.fromMenu };
        if (!value || !tr.docChanged) return value;
        const startPos = tr.mapping.map(value.startPos, -1);
        const cursor = next.selection.from;
        if (cursor < startPos) return null;
        return { ...value, startPos, query: next.doc.textBetween(startPos, cursor, "\n", " ") };
      },
    },
    props: {
      handleTextInput(view, from, to, text) {
        const open = key.getState(view.state);
        if (open) {
          if (options.keepsOpen.test(text)) return false;
          view.dispatch(close(view.state.tr.insertText(text, from, to)).scrollIntoView());
          return true;
        }
        if (from !== to || typedTriggerAt(view.state.doc, from, text)?.text !== options.trigger) return false;
        const tr = view.state.tr.insertText(text, from, to).scrollIntoView();
        view.dispatch(tr.setMeta(key, { open: { startPos: from + text.length, fromMenu: false } } satisfies PickerMeta));
        return true;
      },
      handleKeyDown(view, event) {
        if (!key.getState(view.state)) return false;
        if (event.key === "Escape") {
          picker.cancel(view);
          return true;
        }
        return event.key === "Enter" || event.key === "ArrowDown" || event.key === "ArrowUp";
      },
    },
    view(view) {
      publish(view);
      return {
        update: (updated) => publish(updated),
        destroy: () => Object.assign(options.viewState, closedPickerView()),
      };
    },
  });

  const picker: Picker = {
    key,
    plugin,
    close,
    openFromMenu(view) {
      const startPos = view.state.selection.from;
      view.dispatch(view.state.tr.setMeta(key, { open: { startPos, fromMenu: true } } satisfies PickerMeta));
    },
    commit(view, position, node) {
      const state = key.getState(view.state);
      const range = state && !state.fromMenu ? triggerRange(view.state, position, options.trigger) : null;
      const tr = range ? view.state.tr.replaceWith(range.from, range.to, node) : view.state.tr.insert(position, node);
      view.dispatch(close(tr).scrollIntoView());
      view.focus();
    },
    cancel(view) {
      const state = key.getState(view.state);
      const range = state && !state.fromMenu ? triggerRange(view.state, state.startPos, options.trigger) : null;
      const tr = range ? view.state.tr.delete(range.from, range.to).scrollIntoView() : view.state.tr;
      view.dispatch(close(tr));
      view.focus();
    },
  };
  return picker;
}
