// "@secret " typed in a code block, whose text the code block's own code editor holds: the eight
// characters before the cursor become a pending trigger that follows later edits, and the
// code-block secret form opens at their end; a commit writes the marker in their place, a cancel
// removes them. Only one code editor has a pending trigger at a time.
import { Prec } from "@codemirror/state";
import { EditorView, keymap } from "@codemirror/view";
import { formatSecretFields } from "../../../syntax";
import type { Rect } from "../../../popups/placePopup";
import { secretTrigger } from "./secretFormPlugin";
import type { SecretChipFields } from "./secretKind";

/** What the code-block form's pop-up reads. */
export interface CodeSecretFormView {
  active: boolean;
  anchorRect: Rect | null;
}

interface Pending {
  view: EditorView;
  from: number;
  to: number;
}

export function codeBlockSecretTrigger(formView: CodeSecretFormView) {
  let pending: Pending | null = null;
  const stillTyped = (p: Pending) => p.view.state.sliceDoc(p.from, p.to) === secretTrigger;
  const end = () => {
    pending = null;
    Object.assign(formView, { active: false, anchorRect: null });
  };

  const open = (p: Pending) => {
    if (pending !== p) return;
    if (!stillTyped(p)) return end();
    const at = p.view.coordsAtPos(p.to);
    Object.assign(formView, { active: true, anchorRect: at && { left: at.left, right: at.left, top: at.top, bottom: at.bottom } });
  };

  const follow = EditorView.updateListener.of((update) => {
    if (!update.docChanged) return;
    if (pending?.view === update.view) {
      pending.from = update.changes.mapPos(pending.from, 1);
      pending.to = update.changes.mapPos(pending.to, -1);
      return;
    }
    const head = update.state.selection.main.head;
    if (head < secretTrigger.length || update.state.sliceDoc(head - secretTrigger.length, head) !== secretTrigger) return;
    const p: Pending = { view: update.view, from: head - secretTrigger.length, to: head };
    pending = p;
    setTimeout(() => open(p), 0);
  });

  /** The form's confirm: the marker in place of the trigger, or at its end when it is gone. */
  function commit(fields: SecretChipFields): void {
    const p = pending;
    if (!p) return end();
    const insert = `@secret[${formatSecretFields(fields)}]`;
    const change = stillTyped(p) ? { from: p.from, to: p.to, insert } : { from: p.to, insert };
    p.view.dispatch({ changes: change, selection: { anchor: change.from + insert.length } });
    p.view.focus();
    end();
  }

  /** The form's cancel or Escape: the typed trigger goes when it is still there. */
  function cancel(): void {
    const p = pending;
    if (!p) return end();
    if (stillTyped(p)) p.view.dispatch({ changes: { from: p.from, to: p.to } });
    p.view.focus();
    end();
  }

  const escape = keymap.of([{ key: "Escape", run: () => pending !== null && (cancel(), true) }]);
  return { extension: [follow, Prec.highest(escape)], commit, cancel };
}
