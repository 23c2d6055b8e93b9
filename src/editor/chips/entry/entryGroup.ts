// The entry group as the editors mount it, in its registration order: the card's reader, node,
// view and form plug-in, then the mention's reader, node, view and picker; the entry form, the
// mention picker and the one hover card the cards and the mentions share.
import { reactive } from "vue";
import type { EditorView } from "@milkdown/kit/prose/view";
import { $prose, $view } from "@milkdown/kit/utils";
import { chipConstruction } from "../chipConstruction";
import { defineGroup, type GroupPopup } from "../noteSyntaxGroup";
import { closedPickerView, pickerPlugin } from "../pickerPlugin";
import "./entries.css";
import { refEntryRemark, refEntrySchema } from "./entryCardNode";
import { entryCardView } from "./entryCardView";
import type { EntryFields } from "./entryFields";
import { entryForm } from "./entryForm";
import { entryHover } from "./entryHover";
import { mentionChipDom } from "./mentionChipView";
import { mentionKind } from "./mentionKind";
import RefEntryFormPopover from "./RefEntryFormPopover.vue";
import RefInfoCard from "./RefInfoCard.vue";
import RefPickerPopover from "./RefPickerPopover.vue";

export const mentionTrigger = "@ref ";

export const entryGroup = defineGroup("entries", (host) => {
  const hover = entryHover();
  const formView = reactive(closedPickerView());
  const form = entryForm(formView);
  const cardView = $view(refEntrySchema.node, () => (node, view, getPos) =>
    entryCardView(node, view, getPos, { tags: () => host.tags.value, hover, edit: form.edit }),
  );

  const mentions = chipConstruction(mentionKind, (node, context) =>
    mentionChipDom(node, context, { notes: host.notes, hover, navigate: (alias) => host.onNavigateRef(alias) }),
  );
  const pickerView = reactive(closedPickerView());
  const picker = pickerPlugin({ key: "refPickerPlugin", trigger: mentionTrigger, keepsOpen: /[\s\S]/, viewState: pickerView });

  const insertMention = (view: EditorView, position: number, alias: string) =>
    picker.commit(view, position, view.state.schema.nodes[mentionKind.node]!.create({ alias }));

  const popups: GroupPopup[] = [
    {
      component: RefEntryFormPopover,
      props: () => ({
        visible: form.state.value.active,
        anchorRect: form.state.value.anchorRect,
        initialFields: form.state.value.initialFields,
        editNodePos: form.state.value.editNodePos,
        currentNoteId: host.noteId(),
      }),
      on: {
        confirm: (fields: EntryFields) => host.withView((view) => form.confirm(view, fields)),
        cancel: () => host.withView((view) => form.cancel(view)),
      },
    },
    {
      component: RefPickerPopover,
      props: () => ({ visible: pickerView.active, anchorRect: pickerView.anchorRect, currentNoteId: host.noteId(), notes: host.notes.value }),
      on: {
        select: (alias: string) => host.withView((view) => insertMention(view, pickerView.insertPos, alias)),
        cancel: () => host.withView((view) => picker.cancel(view)),
      },
    },
    {
      component: RefInfoCard,
      props: () => ({ visible: hover.state.active, anchorRect: hover.state.anchorRect, entries: hover.state.entries, tags: host.tags.value }),
      on: {},
    },
  ];

  return {
    remark: [...refEntryRemark, ...mentions.remark],
    nodes: [...refEntrySchema, ...mentions.schema],
    views: [cardView, mentions.view],
    plugins: [$prose(() => form.picker.plugin), $prose(() => picker.plugin)],
    form,
    picker,
    pickerView,
    hover,
    insertMention,
    menuActions: {
      "ref-entry": (view: EditorView) => form.picker.openFromMenu(view),
      "ref-chip": (view: EditorView) => picker.openFromMenu(view),
    },
    popups,
    operations: {
      // The jump's last step: the first card showing "(alias)", to the middle of the view.
      "scroll-to-entry": (view: EditorView, alias: string) => {
        const shown = `(${alias})`;
        const label = [...view.dom.querySelectorAll(".tsl-ref-entry__alias")].find((el) => el.textContent === shown);
        label?.closest(".tsl-ref-entry")?.scrollIntoView({ behavior: "smooth", block: "center" });
      },
    },
    dispose: () => hover.close(),
  };
});
