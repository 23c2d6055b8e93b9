// The entry form's state and what its answers do: "#ref " or the insert menu opens it to create a
// card through `refFormPlugin`; a press on a card opens it to edit that card, set directly. Confirm
// puts the card in (in place of the trigger, at the block position) or replaces the edited one.
import { computed, reactive } from "vue";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { EditorView } from "@milkdown/kit/prose/view";
import type { Rect } from "../../../popups/placePopup";
import { triggerRange } from "../../insertMenu/typedTrigger";
import { pickerPlugin, type PickerViewState } from "../pickerPlugin";
import { copyFields, defaultEntryFields, type EntryFields } from "./entryFields";
import { entryNodeName } from "./entryCardNode";

export const entryTrigger = "#ref ";

export interface EntryFormState {
  active: boolean;
  insertPos: number;
  anchorRect: Rect | null;
  /** The card being edited; null when creating. */
  editNodePos: number | null;
  initialFields: EntryFields;
  fromMenu: boolean;
}

const closedForm = (): EntryFormState => ({
  active: false,
  insertPos: 0,
  anchorRect: null,
  editNodePos: null,
  initialFields: defaultEntryFields(),
  fromMenu: false,
});

/**
 * Where a card goes for a position: before the top-level block the position starts, after the
 * one it lies inside, at the position itself between blocks.
 */
export function blockPosition(doc: ProseNode, position: number): number {
  const pos = Math.max(0, Math.min(position, doc.content.size));
  const $pos = doc.resolve(pos);
  if ($pos.depth === 0) return pos;
  return pos === $pos.start(1) ? $pos.before(1) : $pos.after(1);
}

export function entryForm(pickerView: PickerViewState) {
  const picker = pickerPlugin({ key: "refFormPlugin", trigger: entryTrigger, keepsOpen: /[\s\S]/, viewState: pickerView });
  const editing = reactive(closedForm()) as EntryFormState;
  const creating = defaultEntryFields();
  const state = computed<EntryFormState>(() => {
    if (editing.active) return editing;
    if (!pickerView.active) return closedForm();
    return {
      active: true,
      insertPos: pickerView.insertPos,
      anchorRect: pickerView.anchorRect,
      editNodePos: null,
      initialFields: creating,
      fromMenu: pickerView.fromMenu,
    };
  });

  return {
    picker,
    state,
    /** A press on the card at `pos`: the form opens over it with its fields. */
    edit(pos: number, fields: EntryFields, anchorRect: Rect | null) {
      Object.assign(editing, { active: true, insertPos: pos, anchorRect, editNodePos: pos, initialFields: copyFields(fields), fromMenu: false });
    },
    confirm(view: EditorView, fields: EntryFields) {
      const form = state.value;
      if (!form.active) return;
      const type = view.state.schema.nodes[entryNodeName]!;
      const card = type.create(copyFields(fields));
      const tr = view.state.tr;
      if (form.editNodePos !== null) {
        const old = tr.doc.nodeAt(form.editNodePos);
        if (old?.type === type) tr.replaceWith(form.editNodePos, form.editNodePos + old.nodeSize, card);
      } else {
        let at = form.insertPos;
        const range = form.fromMenu ? null : triggerRange(view.state, form.insertPos, entryTrigger);
        if (range) {
          tr.delete(range.from, range.to);
          at = range.from;
        }
        tr.insert(blockPosition(tr.doc, at), card);
      }
      Object.assign(editing, closedForm());
      view.dispatch(picker.close(tr).scrollIntoView());
      view.focus();
    },
    cancel(view: EditorView) {
      Object.assign(editing, closedForm());
      if (picker.key.getState(view.state)) picker.cancel(view);
      else view.focus();
    },
  };
}

export type EntryForm = ReturnType<typeof entryForm>;
