// The secret form's plug-in `secretFormPlugin`: "@secret " typed in the text, the insert menu or
// a chip's mouse-down opens it with {startPos, editNodePos, initialFields, fromMenu}; startPos
// and editNodePos follow every edit; the form's view state is published after each update. A
// commit replaces the edited chip, or the trigger and what was typed after it, or inserts at the
// position; a cancel deletes the typed trigger only.
import { Plugin, PluginKey, type Transaction } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import type { Rect } from "../../../popups/placePopup";
import { caretRect, triggerRange, typedTriggerAt } from "../../insertMenu/typedTrigger";
import { secretKind, type SecretChipFields } from "./secretKind";

export const secretTrigger = "@secret ";

export interface SecretFormState {
  startPos: number;
  editNodePos?: number;
  initialFields: SecretChipFields | null;
  fromMenu: boolean;
}

/** What the form's pop-up reads. */
export interface SecretFormView {
  active: boolean;
  insertPos: number;
  anchorRect: Rect | null;
  editNodePos: number | null;
  initialFields: SecretChipFields | null;
}

export const inactiveSecretForm = (): SecretFormView => ({
  active: false,
  insertPos: 0,
  anchorRect: null,
  editNodePos: null,
  initialFields: null,
});

type Meta = { open: SecretFormState } | { close: true };

export function secretFormPlugin(viewState: SecretFormView) {
  const key = new PluginKey<SecretFormState | null>("secretFormPlugin");
  const close = (tr: Transaction) => tr.setMeta(key, { close: true } satisfies Meta);
  const open = (view: EditorView, state: SecretFormState) =>
    view.dispatch(view.state.tr.setMeta(key, { open: state } satisfies Meta));

  const publish = (view: EditorView) => {
    const state = key.getState(view.state);
    if (!state) return Object.assign(viewState, inactiveSecretForm());
    Object.assign(viewState, {
      active: true,
      insertPos: state.startPos,
      anchorRect: caretRect(view, state.startPos),
      editNodePos: state.editNodePos ?? null,
      initialFields: state.initialFields,
    } satisfies SecretFormView);
  };

  /** The typed trigger's range while the form that typing opened is open, else null. */
  const typedRange = (view: EditorView, state: SecretFormState | null, at: number) =>
    state && !state.fromMenu && state.editNodePos === undefined ? triggerRange(view.state, at, secretTrigger) : null;

  const plugin = new Plugin<SecretFormState | null>({
    key,
    state: {
      init: () => null,
      apply(tr, value): SecretFormState | null {
        const meta = tr.getMeta(key) as Meta | undefined;
        if (meta && "close" in meta) return null;
        if (meta && "open" in meta) return meta.open;
        if (!value || !tr.docChanged) return value;
        const mapped: SecretFormState = { ...value, startPos: tr.mapping.map(value.startPos, -1) };
        if (value.editNodePos !== undefined) mapped.editNodePos = tr.mapping.map(value.editNodePos);
        return mapped;
      },
    },
    props: {
      handleTextInput(view, from, to, text) {
        if (key.getState(view.state) || from !== to) return false;
        if (typedTriggerAt(view.state.doc, from, text)?.text !== secretTrigger) return false;
        const tr = view.state.tr.insertText(text, from, to).scrollIntoView();
        const state: SecretFormState = { startPos: from + text.length, initialFields: null, fromMenu: false };
        view.dispatch(tr.setMeta(key, { open: state } satisfies Meta));
        return true;
      },
      handleKeyDown(view, event) {
        if (!key.getState(view.state) || event.key !== "Escape") return false;
        form.cancel(view);
        return true;
      },
    },
    view(view) {
      publish(view);
      return {
        update: (updated) => publish(updated),
        destroy: () => Object.assign(viewState, inactiveSecretForm()),
      };
    },
  });

  const form = {
    key,
    plugin,
    /** The insert menu's Secret item: the form at the cursor, nothing to replace. */
    openAt(view: EditorView, position: number) {
      open(view, { startPos: position, initialFields: null, fromMenu: true });
    },
    /** A chip's mouse-down: the form over that chip, its fields filled in. */
    openOnChip(view: EditorView, position: number, fields: SecretChipFields) {
      open(view, { startPos: position, editNodePos: position, initialFields: fields, fromMenu: false });
    },
    commit(view: EditorView, position: number, fields: SecretChipFields, editNodePos: number | null) {
      const chip = view.state.schema.nodes[secretKind.node]!.create(fields);
      const state = key.getState(view.state) ?? null;
      const edited = editNodePos === null ? null : view.state.doc.nodeAt(editNodePos);
      let tr = view.state.tr;
      if (editNodePos !== null && edited?.type.name === secretKind.node) {
        tr = tr.replaceWith(editNodePos, editNodePos + edited.nodeSize, chip);
      } else {
        const range = typedRange(view, state, position);
        tr = range ? tr.replaceWith(range.from, range.to, chip) : tr.insert(position, chip);
      }
      view.dispatch(close(tr).scrollIntoView());
      view.focus();
    },
    cancel(view: EditorView) {
      const state = key.getState(view.state) ?? null;
      const range = state ? typedRange(view, state, state.startPos) : null;
      view.dispatch(close(range ? view.state.tr.delete(range.from, range.to) : view.state.tr));
      view.focus();
    },
  };
  return form;
}

export type SecretForm = ReturnType<typeof secretFormPlugin>;
