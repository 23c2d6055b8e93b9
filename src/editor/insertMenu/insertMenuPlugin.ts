// The insert menu opened by typing ":?" at a word start: the plug-in keeps where the query starts
// and publishes the menu's view state; the query is what was typed since, letters, digits, "_"
// and "-" only.
import { reactive } from "vue";
import { Plugin, PluginKey, type EditorState } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import type { Rect } from "../../popups/placePopup";
import type { InsertGroup } from "./insertCatalog";
import { caretRect, isInListItem, typedTriggerAt } from "./typedTrigger";

export const menuTrigger = ":?";

export interface InsertMenuViewState {
  active: boolean;
  anchorRect: Rect | null;
  query: string;
  /** Where the typed ":?" starts; none when a command opened the menu. */
  triggerStart: number | null;
  inListItem: boolean;
  group: InsertGroup | null;
}

export const closedInsertMenu = (): InsertMenuViewState => ({
  active: false,
  anchorRect: null,
  query: "",
  triggerStart: null,
  inListItem: false,
  group: null,
});

export const newInsertMenuView = () => reactive(closedInsertMenu());

interface MenuState {
  startPos: number;
  query: string;
}

type MenuMeta = { open: number } | { close: true };

export const insertMenuKey = new PluginKey<MenuState | null>("insertMenuPlugin");

const queryPattern = /^[\p{L}\p{N}_-]*$/u;

function recompute(value: MenuState, state: EditorState, startPos: number): MenuState | null {
  const { selection, doc } = state;
  if (!selection.empty || selection.from < startPos || startPos < 2) return null;
  if (doc.textBetween(startPos - 2, startPos, "\n", " ") !== menuTrigger) return null;
  const query = doc.textBetween(startPos, selection.from, "\n", " ");
  return queryPattern.test(query) ? { ...value, startPos, query } : null;
}

/** Closes the typed menu in the transaction. */
export function closeInsertMenuMeta<T extends { setMeta(key: PluginKey, value: unknown): T }>(tr: T): T {
  return tr.setMeta(insertMenuKey, { close: true } satisfies MenuMeta);
}

export function insertMenuPlugin(viewState: InsertMenuViewState) {
  const publish = (view: EditorView) => {
    const state = insertMenuKey.getState(view.state);
    if (state) {
      Object.assign(viewState, {
        active: true,
        anchorRect: caretRect(view, state.startPos),
        query: state.query,
        triggerStart: state.startPos - menuTrigger.length,
        inListItem: isInListItem(view.state.selection.$from),
        group: null,
      });
    } else if (viewState.triggerStart !== null) {
      Object.assign(viewState, closedInsertMenu());
    }
  };

  return new Plugin<MenuState | null>({
    key: insertMenuKey,
    state: {
      init: () => null,
      apply(tr, value, _old, next) {
        const meta = tr.getMeta(insertMenuKey) as MenuMeta | undefined;
        if (meta && "close" in meta) return null;
        if (meta && "open" in meta) return { startPos: meta.open, query: "" };
        if (!value || (!tr.docChanged && !tr.selectionSet)) return value;
        return recompute(value, next, tr.mapping.map(value.startPos, -1));
      },
    },
    props: {
      handleTextInput(view, from, to, text) {
        if (insertMenuKey.getState(view.state) || from !== to) return false;
        if (typedTriggerAt(view.state.doc, from, text)?.opens !== "insertMenu") return false;
        const tr = view.state.tr.insertText(text, from, to).scrollIntoView();
        view.dispatch(tr.setMeta(insertMenuKey, { open: from + text.length } satisfies MenuMeta));
        return true;
      },
      handleKeyDown(view, event) {
        if (!insertMenuKey.getState(view.state)) return false;
        if (event.key === "Escape") {
          view.dispatch(closeInsertMenuMeta(view.state.tr));
          return true;
        }
        return event.key === "Enter" || event.key === "ArrowDown" || event.key === "ArrowUp";
      },
    },
    view(view) {
      publish(view);
      return { update: (updated) => publish(updated) };
    },
  });
}
