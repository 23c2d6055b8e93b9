// The plan form's plug-in: "=plan " typed in a list item, the insert menu or a press on a chip
// opens it; while it creates, a placeholder "◎" stands at its position; every update publishes
// the form state with the line's measures and the roll-up of its item; a commit writes the chip,
// a cancel removes the typed trigger.
import { Plugin, PluginKey, TextSelection, type EditorState } from "@milkdown/kit/prose/state";
import { Decoration, DecorationSet, type EditorView } from "@milkdown/kit/prose/view";
import { addUpPlans } from "../../../syntax";
import type { Rect } from "../../../popups/placePopup";
import { caretRect, precededByText, typedTriggerAt } from "../../insertMenu/typedTrigger";
import { enclosingListItem, lineKind, lineMeasure, type LineMeasure } from "../value/listTotals";
import type { MeasureKind } from "../value/valueKinds";
import { planKind } from "./planKind";
import { rollupOf, type Rollup } from "./planRollup";

const planTrigger = "=plan ";

export interface PlanFormContext {
  measures: { num: LineMeasure | null; dur: LineMeasure | null };
  lineKind: MeasureKind | null;
  addedUp: Rollup;
}

/** What the form reads. */
export interface PlanFormState {
  active: boolean;
  mode: "create" | "edit";
  anchorRect: Rect | null;
  initialText: string;
  context: PlanFormContext | null;
}

export const closedPlanForm = (): PlanFormState => ({ active: false, mode: "create", anchorRect: null, initialText: "", context: null });

interface OpenPlanForm {
  pos: number;
  editing: boolean;
  typed: boolean;
}

type PlanMeta = { open: OpenPlanForm } | { close: true };

function contextAt(state: EditorState, pos: number): PlanFormContext {
  const $pos = state.doc.resolve(Math.max(0, Math.min(pos, state.doc.content.size)));
  const line = $pos.parent;
  const item = enclosingListItem($pos);
  return {
    measures: { num: lineMeasure(line, "num"), dur: lineMeasure(line, "dur") },
    lineKind: lineKind(line),
    addedUp: item ? rollupOf(item.node) : { plan: addUpPlans([], null), parts: [] },
  };
}

export function planFormPlugin(formState: PlanFormState) {
  const key = new PluginKey<OpenPlanForm | null>("planFormPlugin");
  const reset = () => Object.assign(formState, closedPlanForm());

  const publish = (view: EditorView) => {
    const open = key.getState(view.state);
    if (!open) return reset();
    const chip = view.state.doc.nodeAt(open.pos);
    Object.assign(formState, {
      active: true,
      mode: open.editing ? "edit" : "create",
      anchorRect: caretRect(view, open.pos),
      initialText: chip?.type.name === planKind.node ? String(chip.attrs.value) : "",
      context: contextAt(view.state, open.pos),
    });
  };

  const plugin = new Plugin<OpenPlanForm | null>({
    key,
    state: {
      init: () => null,
      apply(tr, value) {
        const meta = tr.getMeta(key) as PlanMeta | undefined;
        if (meta) return "close" in meta ? null : meta.open;
        if (!value || !tr.docChanged) return value;
        return { ...value, pos: tr.mapping.map(value.pos, value.editing ? 1 : -1) };
      },
    },
    props: {
      handleTextInput(view, from, to, text) {
        if (key.getState(view.state) || from !== to) return false;
        if (typedTriggerAt(view.state.doc, from, text)?.text !== planTrigger) return false;
        const open: OpenPlanForm = { pos: from + text.length, editing: false, typed: true };
        view.dispatch(view.state.tr.insertText(text, from, to).setMeta(key, { open } satisfies PlanMeta).scrollIntoView());
        return true;
      },
      handleKeyDown(view, event) {
        if (!key.getState(view.state) || event.key !== "Escape") return false;
        form.cancel(view);
        return true;
      },
      decorations(state) {
        const open = key.getState(state);
        if (!open || open.editing) return null;
        const placeholder = () => {
          const span = document.createElement("span");
          span.className = "tsl-plan-chip tsl-plan-chip--placeholder";
          span.textContent = "◎";
          return span;
        };
        return DecorationSet.create(state.doc, [Decoration.widget(open.pos, placeholder, { side: -1, key: "plan-placeholder" })]);
      },
    },
    view(view) {
      publish(view);
      return { update: publish, destroy: reset };
    },
  });

  const close = (view: EditorView, tr = view.state.tr) => {
    view.dispatch(tr.setMeta(key, { close: true } satisfies PlanMeta).scrollIntoView());
    reset();
    view.focus();
  };
  const typedTriggerStands = (state: EditorState, open: OpenPlanForm) => open.typed && precededByText(state.doc, open.pos, planTrigger);

  const form = {
    key,
    plugin,
    /** The insert menu's item: the form at the cursor, only inside a list item. */
    openAt(view: EditorView) {
      const { $from, from } = view.state.selection;
      if (!enclosingListItem($from)) return;
      view.dispatch(view.state.tr.setMeta(key, { open: { pos: from, editing: false, typed: false } } satisfies PlanMeta));
    },
    /** A press on a plan chip: the form edits it. */
    edit(view: EditorView, pos: number) {
      view.dispatch(view.state.tr.setMeta(key, { open: { pos, editing: true, typed: false } } satisfies PlanMeta));
    },
    commit(view: EditorView, text: string) {
      const open = key.getState(view.state);
      if (!open) return;
      const { tr } = view.state;
      let after: number;
      if (open.editing) {
        const chip = tr.doc.nodeAt(open.pos);
        if (chip?.type.name === planKind.node) tr.setNodeAttribute(open.pos, "value", text);
        after = open.pos + (chip?.nodeSize ?? 0);
      } else {
        const chip = view.state.schema.nodes[planKind.node]!.create({ value: text });
        const from = typedTriggerStands(view.state, open) ? open.pos - planTrigger.length : open.pos;
        tr.replaceWith(from, open.pos, chip);
        after = from + chip.nodeSize;
      }
      close(view, tr.setSelection(TextSelection.create(tr.doc, after)));
    },
    cancel(view: EditorView) {
      const open = key.getState(view.state);
      const tr = view.state.tr;
      if (open && typedTriggerStands(view.state, open)) tr.delete(open.pos - planTrigger.length, open.pos);
      close(view, tr);
    },
  };
  return form;
}

export type PlanForm = ReturnType<typeof planFormPlugin>;
