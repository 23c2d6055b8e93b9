// The secret group as the editors mount it: the chips, the form that names a password-manager
// entry and field and checks them, and the form's pop-up.
import "./secretChip.css";
import { reactive } from "vue";
import type { EditorView } from "@milkdown/kit/prose/view";
import { defineGroup, type GroupPopup } from "../noteSyntaxGroup";
import SecretFormPopover from "./SecretFormPopover.vue";
import { secretChips } from "./secretChips";
import { inactiveSecretForm } from "./secretFormPlugin";
import type { SecretChipFields } from "./secretKind";

export const secretGroup = defineGroup("secrets", (host) => {
  const formView = reactive(inactiveSecretForm());
  const chips = secretChips(formView);
  const popups: GroupPopup[] = [
    {
      component: SecretFormPopover,
      props: () => ({ visible: formView.active, anchorRect: formView.anchorRect, initialFields: formView.initialFields }),
      on: {
        confirm: (fields: SecretChipFields) =>
          host.withView((view) => chips.form.commit(view, formView.insertPos, fields, formView.editNodePos)),
        cancel: () => host.withView((view) => chips.form.cancel(view)),
      },
    },
  ];
  return {
    ...chips,
    formView,
    menuActions: { secret: (view: EditorView) => chips.form.openAt(view, view.state.selection.from) },
    popups,
  };
});
