// Plans as the editors mount them, in their registration order: the reader, the node, its view,
// the form's plug-in, the verdicts and the roll-up; the insert menu's "=plan" and the form.
import { reactive } from "vue";
import { $prose } from "@milkdown/kit/utils";
import { chipConstruction } from "../chipConstruction";
import { defineGroup } from "../noteSyntaxGroup";
import PlanFormPopover from "./PlanFormPopover.vue";
import { planChipDom } from "./planChipView";
import { closedPlanForm, planFormPlugin } from "./planFormPlugin";
import { planKind } from "./planKind";
import { planRollupPlugin } from "./planRollup";
import { planVerdictPlugin } from "./planVerdictPlugin";
import "./planChips.css";

export const planGroup = defineGroup("plans", (host) => {
  const state = reactive(closedPlanForm());
  const form = planFormPlugin(state);
  const construction = chipConstruction(planKind, (node, context, decorations) =>
    planChipDom(node, decorations, () => {
      const pos = context.getPos();
      if (pos !== undefined) form.edit(context.view, pos);
    }),
  );
  return {
    ...construction.parts,
    plugins: [$prose(() => form.plugin), $prose(planVerdictPlugin), $prose(planRollupPlugin)],
    form,
    state,
    menuActions: { plan: form.openAt },
    popups: [
      {
        component: PlanFormPopover,
        props: () => ({ state }),
        on: {
          confirm: (value: string) => host.withView((view) => form.commit(view, value)),
          cancel: () => host.withView((view) => form.cancel(view)),
        },
      },
    ],
  };
});
