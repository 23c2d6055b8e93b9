// When chips as the editors mount them, in their registration order: the reader, the node, its
// view, the form's plug-in ("!when " or the insert menu opens it, a press on a chip edits one),
// the gap beside a logged +tnum, and ":now ". The form is the group's pop-up.
import { reactive } from "vue";
import { $prose } from "@milkdown/kit/utils";
import { chipConstruction } from "../chipConstruction";
import { chipFormPlugin, closedChipForm } from "../chipFormPlugin";
import { defineGroup } from "../noteSyntaxGroup";
import { insertNow, nowTriggerPlugin } from "./nowTrigger";
import WhenFormPopover from "./WhenFormPopover.vue";
import { whenChipDom } from "./whenChipView";
import { whenGapPlugin } from "./whenGap";
import { whenKind } from "./whenKind";
import "./whenChips.css";

export const whenGroup = defineGroup("when", (host) => {
  const state = reactive(closedChipForm());
  const form = chipFormPlugin({ key: "whenFormPlugin", trigger: "!when ", node: whenKind.node, inCode: false, state });
  const construction = chipConstruction(whenKind, (node, context, decorations) =>
    whenChipDom(node, decorations, () => {
      const pos = context.getPos();
      if (pos !== undefined) form.edit(context.view, pos);
    }),
  );
  return {
    ...construction.parts,
    plugins: [$prose(() => form.plugin), $prose(whenGapPlugin), $prose(() => nowTriggerPlugin(() => state.active))],
    form,
    state,
    menuActions: { when: form.openFromMenu, now: insertNow },
    popups: [
      {
        component: WhenFormPopover,
        props: () => ({ visible: state.active, anchorRect: state.anchorRect, initialValue: state.initialValue }),
        on: {
          confirm: (value: string) => host.withView((view) => form.commit(view, value)),
          cancel: () => host.withView((view) => form.cancel(view)),
        },
      },
    ],
  };
});
