// The tag group as the editors mount it: the chips, the picker that "#tag " or the insert menu
// opens, the card over an unknown chip that creates the missing tag, and their two pop-ups.
import { reactive, ref } from "vue";
import type { EditorView } from "@milkdown/kit/prose/view";
import { backendApi } from "../../../api/backendApi";
import type { Tag } from "../../../api/commands/tags";
import { reportError } from "../../../api/toasts";
import { t } from "../../../i18n/messages";
import { defineGroup, type GroupPopup } from "../noteSyntaxGroup";
import { closedPickerView } from "../pickerPlugin";
import TagInfoCard from "./TagInfoCard.vue";
import TagPickerDropdown from "./TagPickerDropdown.vue";
import { tagCardController } from "./tagCard";
import { tagChips } from "./tagChips";

export const tagGroup = defineGroup("tags", (host) => {
  const pickerView = reactive(closedPickerView());
  const card = tagCardController();
  const chips = tagChips({ tags: host.tags, pickerView, card });

  // A second creation waits for the first to end.
  const creating = ref(false);
  async function createTag(name: string): Promise<void> {
    if (creating.value) return;
    creating.value = true;
    try {
      await backendApi.createTag(name);
      host.onTagsChanged();
      card.closeNow();
    } catch (error) {
      reportError(t("tagInfoCard.createFailed", { name }), error);
    } finally {
      creating.value = false;
    }
  }

  const popups: GroupPopup[] = [
    {
      component: TagPickerDropdown,
      props: () => ({ tags: host.tags.value, query: pickerView.query, anchorRect: pickerView.anchorRect, visible: pickerView.active }),
      on: {
        select: (tag: Tag) => host.withView((view) => chips.insertChip(view, pickerView.insertPos, tag.name)),
        cancel: () => host.withView((view) => chips.picker.cancel(view)),
      },
    },
    {
      component: TagInfoCard,
      props: () => ({ state: card.state, busy: creating.value }),
      on: { create: createTag, "pointer-enter": card.cancelClose, "pointer-leave": card.scheduleClose },
    },
  ];

  return {
    ...chips,
    pickerView,
    card,
    menuActions: { tag: (view: EditorView) => chips.picker.openFromMenu(view) },
    popups,
  };
});
