// What the rich editor does for the insert menu: open it from a command, toggle a toolbar group,
// and carry out a chosen item. Each item is a command: one without an action (its chip or form is
// not built) shows dimmed, and choosing it leaves the typed text alone.
import type { Ctx } from "@milkdown/kit/ctx";
import { editorViewCtx } from "@milkdown/kit/core";
import { TextSelection } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import type { Rect } from "../../popups/placePopup";
import { createCommandTable, useWindowCommands, type CommandTable } from "../../shell/commands";
import { blockItemIds, runBlockItem } from "./blockCommands";
import { insertCatalog, insertItemAvailable, type InsertGroup } from "./insertCatalog";
import { closedInsertMenu, closeInsertMenuMeta, type InsertMenuViewState } from "./insertMenuPlugin";
import { caretRect, isInListItem } from "./typedTrigger";

export interface InsertMenuHost {
  /** Runs with the editor's context; does nothing while there is no editor. */
  run(action: (ctx: Ctx) => void): void;
  viewState: InsertMenuViewState;
  actions: Record<string, (view: EditorView) => void>;
  onOpenHelp: () => void;
}

export function cursorInListItem(view: EditorView): boolean {
  return isInListItem(view.state.selection.$from);
}

/** The items that do something here: the block commands, help while it opens, the chips' actions. */
function actionIds(host: InsertMenuHost, helpOpens: boolean): Set<string> {
  return new Set([...blockItemIds, ...(helpOpens ? ["help"] : []), ...Object.keys(host.actions)]);
}

export function insertMenuActions(host: InsertMenuHost) {
  const windowCommands = useWindowCommands();
  // The help item opens the window's help panel; outside a window (a test's editor) it is there.
  const acting = actionIds(host, windowCommands?.isBuilt("open-help") ?? true);
  const openAt = (view: EditorView, anchorRect: Rect | null, group: InsertGroup | null) =>
    Object.assign(host.viewState, {
      ...closedInsertMenu(),
      active: true,
      anchorRect,
      inListItem: cursorInListItem(view),
      group,
    });

  const actions = {
    /** The context menu's Insert: the menu at the caret near the position. */
    openInsertMenuAt(position: number) {
      host.run((ctx) => {
        const view = ctx.get(editorViewCtx);
        view.focus();
        const at = Math.max(0, Math.min(position, view.state.doc.content.size));
        view.dispatch(view.state.tr.setSelection(TextSelection.near(view.state.doc.resolve(at))));
        openAt(view, caretRect(view, view.state.selection.from), null);
      });
    },
    /** The toolbar's group button: closes the menu open on that group, else opens it there. */
    toggleInsertGroup(group: InsertGroup, rect: Rect) {
      if (host.viewState.active && host.viewState.group === group) {
        Object.assign(host.viewState, closedInsertMenu());
        return;
      }
      host.run((ctx) => {
        const view = ctx.get(editorViewCtx);
        if (!view.hasFocus()) view.focus();
        openAt(view, rect, group);
      });
    },
    openInsertGroup(): InsertGroup | null {
      return host.viewState.active ? host.viewState.group : null;
    },
    /** Runs the item's command; an item without one is a cancel, so the typed text stays. */
    pickInsertItem(id: string) {
      if (!commands.run(id)) actions.cancelInsertMenu();
    },
    /** The menu's cancel: the typed text stays. */
    cancelInsertMenu() {
      Object.assign(host.viewState, closedInsertMenu());
      host.run((ctx) => {
        const view = ctx.get(editorViewCtx);
        view.dispatch(closeInsertMenuMeta(view.state.tr));
      });
    },
  };

  /** Closes the menu, removes the typed ":?" and query, then does what the item does. */
  function pick(id: string): void {
    const item = insertCatalog.find((entry) => entry.id === id);
    host.run((ctx) => {
      const view = ctx.get(editorViewCtx);
      const start = host.viewState.triggerStart;
      Object.assign(host.viewState, closedInsertMenu());
      const tr = closeInsertMenuMeta(view.state.tr);
      if (start !== null) tr.delete(start, Math.max(start, view.state.selection.from));
      view.dispatch(tr);
      view.focus();
      // Items that need a list item do nothing elsewhere, once the menu has closed.
      if (!item || !insertItemAvailable(item, cursorInListItem(view))) return;
      if (blockItemIds.has(id)) runBlockItem(ctx, id);
      if (id === "help") host.onOpenHelp();
      host.actions[id]?.(view);
    });
  }

  const commands: CommandTable = createCommandTable(
    insertCatalog.map((item) => ({
      id: item.id,
      labelKey: item.labelKey,
      run: acting.has(item.id) ? () => pick(item.id) : undefined,
    })),
  );
  return { ...actions, commands };
}
