// The status picker's state and what its choice does: opened by "!status ", the insert menu or a
// press on a chip; Done inside a checklist item ticks the box in place of writing a done status.
import { reactive } from "vue";
import type { EditorView } from "@milkdown/kit/prose/view";
import { PICKER_FILTER_CHARACTER } from "../../../syntax";
import type { Rect } from "../../../popups/placePopup";
import { pickerPlugin, type PickerViewState } from "../pickerPlugin";
import { enclosingListItem } from "../value/listTotals";
import { statusKind } from "./statusKind";
import { isChecklistItem, tickTaskItem } from "./taskItems";

export const statusTrigger = "!status ";

/** A press on a chip: the chip being changed; null while the picker was opened from the text. */
interface ChipPress {
  active: boolean;
  chipPos: number | null;
  currentStatus: string;
  anchorRect: Rect | null;
}

const noPress = (): ChipPress => ({ active: false, chipPos: null, currentStatus: "", anchorRect: null });

export function statusPicker(pickerView: PickerViewState) {
  const press = reactive(noPress());
  const picker = pickerPlugin({ key: "statusPickerPlugin", trigger: statusTrigger, keepsOpen: PICKER_FILTER_CHARACTER, viewState: pickerView });

  /** The checklist item around a position, or null. */
  const checklistItemAt = (view: EditorView, pos: number) => {
    const item = enclosingListItem(view.state.doc.resolve(Math.min(pos, view.state.doc.content.size)));
    return item && isChecklistItem(item.node) ? item.pos : null;
  };

  function apply(view: EditorView, key: string | null): void {
    const chipType = view.state.schema.nodes[statusKind.node]!;
    if (press.active && press.chipPos !== null) {
      const at = press.chipPos;
      Object.assign(press, noPress());
      if (view.state.doc.nodeAt(at)?.type !== chipType) return;
      const item = key === "done" ? checklistItemAt(view, at) : null;
      if (item !== null) view.dispatch(tickTaskItem(view.state.tr, item));
      else if (key === null) view.dispatch(view.state.tr.delete(at, at + 1));
      else view.dispatch(view.state.tr.replaceWith(at, at + 1, chipType.create({ status: key })));
      view.focus();
      return;
    }
    // Clear with nothing to clear does nothing.
    if (!pickerView.active || key === null) return;
    const item = key === "done" ? checklistItemAt(view, pickerView.insertPos) : null;
    if (item !== null) {
      picker.cancel(view);
      view.dispatch(tickTaskItem(view.state.tr, item));
      return;
    }
    picker.commit(view, pickerView.insertPos, chipType.create({ status: key }));
  }

  return {
    picker,
    press,
    /** A press on the chip at this position opens the picker for it. */
    openForChip(pos: number, status: string, chip: HTMLElement): void {
      const rect = chip.getBoundingClientRect();
      Object.assign(press, { active: true, chipPos: pos, currentStatus: status, anchorRect: { left: rect.left, right: rect.left, top: rect.top, bottom: rect.bottom } });
    },
    apply,
    cancel(view: EditorView): void {
      if (press.active) {
        Object.assign(press, noPress());
        view.focus();
      } else picker.cancel(view);
    },
  };
}
