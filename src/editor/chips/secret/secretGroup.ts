// The secret group as the editors mount it: the chips, the form that names a password-manager
// entry and field and checks them, its pop-up, and the second form that "@secret " typed in a
// code block opens.
import "./secretChip.css";
import { reactive } from "vue";
import type { EditorView } from "@milkdown/kit/prose/view";
import { defineGroup, type GroupPopup } from "../noteSyntaxGroup";
import SecretFormPopover from "./SecretFormPopover.vue";
import { codeBlockSecretTrigger, type CodeSecretFormView } from "./codeBlockTrigger";
import { secretChips } from "./secretChips";
import { inactiveSecretForm } from "./secretFormPlugin";
import type { SecretChipFields } from "./secretKind";

export const secretGroup = defineGroup("secrets", (host) => {
  const formView = reactive(inactiveSecretForm());
  const chips = secretChips(formView);
  const codeFormView = reactive<CodeSecretFormView>({ active: false, anchorRect: null });
  const codeTrigger = codeBlockSecretTrigger(codeFormView);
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
    {
      component: SecretFormPopover,
      props: () => ({ visible: codeFormView.active, anchorRect: codeFormView.anchorRect, initialFields: null }),
      on: { confirm: (fields: SecretChipFields) => codeTrigger.commit(fields), cancel: () => codeTrigger.cancel() },
    },
  ];
  return {
    ...chips,
    formView,
    codeFormView,
    codeTrigger,
    codeBlockExtensions: [codeTrigger.extension],
    menuActions: { secret: (view: EditorView) => chips.form.openAt(view, view.state.selection.from) },
    popups,
  };
});
