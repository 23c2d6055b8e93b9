// The relation group as the editors mount it, in its registration order: the reader
// `relChipRemark`, the node `rel_chip`, its view and the picker `relPickerPlugin`; the relation
// card with its "Update title", and the picker's pop-up.
import { reactive } from "vue";
import type { EditorView } from "@milkdown/kit/prose/view";
import { $prose } from "@milkdown/kit/utils";
import { t } from "../../../i18n/messages";
import { chipConstruction } from "../chipConstruction";
import { defineGroup, type GroupPopup } from "../noteSyntaxGroup";
import { closedPickerView, pickerPlugin } from "../pickerPlugin";
import "./relations.css";
import { relationCard } from "./relationCard";
import { relationChipDom } from "./relationChipView";
import { relationKind } from "./relationKind";
import RelInfoCard from "./RelInfoCard.vue";
import RelPickerPopover, { type RelationChoice } from "./RelPickerPopover.vue";

export const relationTrigger = "@rel ";

export const relationGroup = defineGroup("relations", (host) => {
  const untitled = () => t("relInfoCard.untitled");
  const kind = relationKind(untitled);
  const card = relationCard();
  const chips = chipConstruction(kind, (node, context) =>
    relationChipDom(node, context, { notes: host.notes, card, untitled, navigate: (id, heading) => host.onNavigateRel(id, heading) }),
  );
  const pickerView = reactive(closedPickerView());
  const picker = pickerPlugin({ key: "relPickerPlugin", trigger: relationTrigger, keepsOpen: /[\s\S]/, viewState: pickerView });

  const insertRelation = (view: EditorView, position: number, choice: RelationChoice) =>
    picker.commit(view, position, view.state.schema.nodes[kind.node]!.create({ id: choice.id, title: choice.title, heading: choice.heading ?? "" }));

  /** The card's button: the chip takes the target's live title, cleaned. */
  const updateTitle = (view: EditorView) => {
    const { nodePos, resolution } = card.state;
    const node = nodePos === null ? null : view.state.doc.nodeAt(nodePos);
    if (nodePos !== null && node?.type.name === kind.node && resolution?.liveTitle != null) {
      view.dispatch(view.state.tr.setNodeMarkup(nodePos, undefined, { ...node.attrs, title: resolution.liveTitle }));
    }
    card.closeNow();
  };

  const popups: GroupPopup[] = [
    {
      component: RelPickerPopover,
      props: () => ({ visible: pickerView.active, anchorRect: pickerView.anchorRect, currentNoteId: host.noteId(), notes: host.notes.value }),
      on: {
        select: (choice: RelationChoice) => host.withView((view) => insertRelation(view, pickerView.insertPos, choice)),
        cancel: () => host.withView((view) => picker.cancel(view)),
      },
    },
    {
      component: RelInfoCard,
      props: () => ({ state: card.state }),
      on: {
        update: () => host.withView(updateTitle),
        "pointer-enter": card.cancelClose,
        "pointer-leave": card.scheduleClose,
      },
    },
  ];

  return {
    remark: [...chips.remark],
    nodes: [...chips.schema],
    views: [chips.view],
    plugins: [$prose(() => picker.plugin)],
    picker,
    pickerView,
    card,
    insertRelation,
    updateTitle,
    menuActions: { "rel-chip": (view: EditorView) => picker.openFromMenu(view) },
    popups,
    dispose: () => card.closeNow(),
  };
});
