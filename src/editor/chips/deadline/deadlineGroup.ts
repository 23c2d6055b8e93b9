// Deadline chips as the editors mount them, in their registration order: the reader, the node,
// its view and the form's plug-in ("!deadline " or the insert menu opens it, a press on a chip
// edits one). The form is the group's pop-up.
import { reactive } from "vue";
import { $prose } from "@milkdown/kit/utils";
import { chipConstruction } from "../chipConstruction";
import { chipFormPlugin, closedChipForm } from "../chipFormPlugin";
import { defineGroup } from "../noteSyntaxGroup";
import DeadlineFormPopover from "./DeadlineFormPopover.vue";
import { deadlineKind } from "./deadlineKind";
import "../when/whenChips.css";

export const deadlineGroup = defineGroup("deadline", (host) => {
  const state = reactive(closedChipForm());
  // The trigger acts in code blocks neither: a deadline there could never become a chip.
  const form = chipFormPlugin({ key: "deadlineFormPlugin", trigger: "!deadline ", node: deadlineKind.node, inCode: false, state });
  const construction = chipConstruction(deadlineKind, (node, context) => {
    const dom = document.createElement("span");
    dom.className = "tsl-deadline-chip";
    dom.dataset.type = "deadline-chip";
    dom.contentEditable = "false";
    const show = (next: typeof node) => (dom.textContent = `📅 ${String(next.attrs.value ?? "")}`);
    dom.addEventListener("mousedown", (event) => {
      event.preventDefault();
      event.stopPropagation();
      const pos = context.getPos();
      if (pos !== undefined) form.edit(context.view, pos);
    });
    show(node);
    return { dom, update: show };
  });
  return {
    ...construction.parts,
    plugins: [$prose(() => form.plugin)],
    form,
    state,
    menuActions: { deadline: form.openFromMenu },
    popups: [
      {
        component: DeadlineFormPopover,
        props: () => ({ visible: state.active, anchorRect: state.anchorRect, initialValue: state.initialValue }),
        on: {
          confirm: (value: string) => host.withView((view) => form.commit(view, value)),
          cancel: () => host.withView((view) => form.cancel(view)),
        },
      },
    ],
  };
});
