// The plug-in behind a form that creates or edits one chip (the deadline and the when form): its
// typed trigger, the insert menu or a press on a chip opens it; startPos follows the edits (text
// typed exactly there stays behind it); a reactive form state is published after every update;
// a commit puts the chip in place of the trigger (or at the position, or over the edited chip),
// a cancel removes the trigger and what was typed after it.
import type { NodeType } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey, type EditorState } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import type { Rect } from "../../popups/placePopup";
import { caretRect, inCodeBlock, triggerRange, typedTriggerAt } from "../insertMenu/typedTrigger";

/** What the form's pop-up reads. */
export interface ChipFormState {
  active: boolean;
  insertPos: number;
  anchorRect: Rect | null;
  editNodePos: number | null;
  initialValue: string;
  fromMenu: boolean;
}

export const closedChipForm = (): ChipFormState => ({
  active: false,
  insertPos: 0,
  anchorRect: null,
  editNodePos: null,
  initialValue: "",
  fromMenu: false,
});

interface OpenForm {
  startPos: number;
  fromMenu: boolean;
  editNodePos: number | null;
  initialValue: string;
}

type FormMeta = { open: OpenForm } | { close: true };

export interface ChipFormOptions {
  key: string;
  trigger: string;
  /** The chip node the form makes, with its one `value` attribute. */
  node: string;
  /** Whether the trigger acts inside a code block. */
  inCode: boolean;
  state: ChipFormState;
}

export function chipFormPlugin(options: ChipFormOptions) {
  const key = new PluginKey<OpenForm | null>(options.key);
  const typeOf = (state: EditorState): NodeType => state.schema.nodes[options.node]!;
  const reset = () => Object.assign(options.state, closedChipForm());

  const publish = (view: EditorView) => {
    const open = key.getState(view.state);
    if (!open) return reset();
    Object.assign(options.state, {
      active: true,
      insertPos: open.startPos,
      anchorRect: caretRect(view, open.startPos),
      editNodePos: open.editNodePos,
      initialValue: open.initialValue,
      fromMenu: open.fromMenu,
    });
  };

  const plugin = new Plugin<OpenForm | null>({
    key,
    state: {
      init: () => null,
      apply(tr, value) {
        const meta = tr.getMeta(key) as FormMeta | undefined;
        if (meta) return "close" in meta ? null : meta.open;
        if (!value || !tr.docChanged) return value;
        return {
          ...value,
          startPos: tr.mapping.map(value.startPos, -1),
          editNodePos: value.editNodePos === null ? null : tr.mapping.map(value.editNodePos),
        };
      },
    },
    props: {
      handleTextInput(view, from, to, text) {
        if (key.getState(view.state) || from !== to) return false;
        if (typedTriggerAt(view.state.doc, from, text)?.text !== options.trigger) return false;
        if (!options.inCode && inCodeBlock(view.state.doc.resolve(from))) return false;
        const open: OpenForm = { startPos: from + text.length, fromMenu: false, editNodePos: null, initialValue: "" };
        view.dispatch(view.state.tr.insertText(text, from, to).setMeta(key, { open } satisfies FormMeta).scrollIntoView());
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
      return { update: publish, destroy: reset };
    },
  });

  const close = (view: EditorView, tr = view.state.tr) => {
    view.dispatch(tr.setMeta(key, { close: true } satisfies FormMeta).scrollIntoView());
    reset();
    view.focus();
  };

  const form = {
    key,
    plugin,
    /** The insert menu's open message: the form at the selection's start. */
    openFromMenu(view: EditorView) {
      const open: OpenForm = { startPos: view.state.selection.from, fromMenu: true, editNodePos: null, initialValue: "" };
      view.dispatch(view.state.tr.setMeta(key, { open } satisfies FormMeta));
    },
    /** A press on a chip of the node: the form edits it. */
    edit(view: EditorView, pos: number) {
      const node = view.state.doc.nodeAt(pos);
      if (!node) return;
      const initialValue = String(node.attrs.value ?? "");
      const open: OpenForm = { startPos: pos, fromMenu: false, editNodePos: pos, initialValue };
      view.dispatch(view.state.tr.setMeta(key, { open } satisfies FormMeta));
    },
    commit(view: EditorView, value: string) {
      const open = key.getState(view.state);
      const chip = typeOf(view.state).create({ value });
      const { tr } = view.state;
      if (open?.editNodePos !== null && open?.editNodePos !== undefined) {
        const old = view.state.doc.nodeAt(open.editNodePos);
        if (old?.type.name === options.node) tr.replaceWith(open.editNodePos, open.editNodePos + old.nodeSize, chip);
      } else if (open) {
        const range = open.fromMenu ? null : triggerRange(view.state, open.startPos, options.trigger);
        if (range) tr.replaceWith(range.from, range.to, chip);
        else tr.insert(open.startPos, chip);
      }
      close(view, tr);
    },
    cancel(view: EditorView) {
      const open = key.getState(view.state);
      const range = open && !open.fromMenu && open.editNodePos === null ? triggerRange(view.state, open.startPos, options.trigger) : null;
      close(view, range ? view.state.tr.delete(range.from, range.to) : view.state.tr);
    },
  };
  return form;
}

export type ChipForm = ReturnType<typeof chipFormPlugin>;
