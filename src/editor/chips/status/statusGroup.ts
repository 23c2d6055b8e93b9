// Checklist statuses as the rich editor mounts them, in registration order: the reader
// `statusChipRemark`, the node `status_chip`, its view and the picker `statusPickerPlugin`; the
// insert menu's Status item, the picker's pop-up and Set Status by name.
import { reactive, watch } from "vue";
import type { EditorView } from "@milkdown/kit/prose/view";
import { $prose } from "@milkdown/kit/utils";
import { chipConstruction } from "../chipConstruction";
import { defineGroup, type GroupPopup } from "../noteSyntaxGroup";
import { closedPickerView } from "../pickerPlugin";
import StatusPickerPopover from "./StatusPickerPopover.vue";
import { statusChipDom } from "./statusChipView";
import { statusKind } from "./statusKind";
import { statusPicker } from "./statusPicker";
import { setStatusForSelection } from "./taskItems";
import "./statuses.css";

export const statusGroup = defineGroup("statuses", (host) => {
  const pickerView = reactive(closedPickerView());
  const picker = statusPicker(pickerView);
  const renders = new Set<() => void>();
  // A glyph or colour changed in the appearance panel restyles every live chip, never the text.
  const stopWatch = watch(host.statuses, () => renders.forEach((render) => render()), { deep: true });
  const construction = chipConstruction(statusKind, (node, context) => {
    const chip = statusChipDom(node, context, { statuses: () => host.statuses.value, onPress: picker.openForChip });
    let current = node;
    const render = () => chip.update(current, []);
    renders.add(render);
    return {
      ...chip,
      update: (next, decorations) => {
        current = next;
        chip.update(next, decorations);
      },
      destroy: () => renders.delete(render),
    };
  });

  const popups: GroupPopup[] = [
    {
      component: StatusPickerPopover,
      props: () => ({
        visible: picker.press.active || pickerView.active,
        anchorRect: picker.press.active ? picker.press.anchorRect : pickerView.anchorRect,
        statuses: host.statuses.value,
        currentStatus: picker.press.active ? picker.press.currentStatus : "",
        query: picker.press.active ? "" : pickerView.query,
      }),
      on: {
        select: (key: string | null) => host.withView((view) => picker.apply(view, key)),
        cancel: () => host.withView((view) => picker.cancel(view)),
      },
    },
  ];

  return {
    remark: [...construction.remark],
    nodes: [...construction.schema],
    views: [construction.view],
    plugins: [$prose(() => picker.picker.plugin)],
    picker,
    pickerView,
    menuActions: { status: (view: EditorView) => picker.picker.openFromMenu(view) },
    popups,
    operations: { "set-status": (view: EditorView, key: string) => setStatusForSelection(view, key === "" ? null : key) },
    dispose() {
      stopWatch();
      renders.clear();
    },
  };
});
