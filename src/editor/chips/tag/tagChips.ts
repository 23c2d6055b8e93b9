// The tag group of the rich editor, in its registration order: the reader `tagChipRemark`, the
// node `tag_chip`, its view, and the picker `tagPickerPlugin` that "#tag " or the menu opens.
import { watch, type Ref } from "vue";
import type { EditorView } from "@milkdown/kit/prose/view";
import { $prose } from "@milkdown/kit/utils";
import type { Tag } from "../../../api/commands/tags";
import { PICKER_FILTER_CHARACTER } from "../../../syntax";
import { chipConstruction } from "../chipConstruction";
import { pickerPlugin, type PickerViewState } from "../pickerPlugin";
import type { TagCardController } from "./tagCard";
import { tagChipDom } from "./tagChipView";
import { tagKind } from "./tagKind";

export const tagTrigger = "#tag ";

export interface TagChipDeps {
  tags: Ref<readonly Tag[]>;
  pickerView: PickerViewState;
  card: TagCardController;
}

export function tagChips(deps: TagChipDeps) {
  const renders = new Set<() => void>();
  // Creating, renaming, recolouring or deleting a tag restyles every live chip at once.
  const stopWatch = watch(deps.tags, () => renders.forEach((render) => render()), { deep: true });
  const construction = chipConstruction(tagKind, (node, context) =>
    tagChipDom(node, context, {
      tags: () => deps.tags.value,
      card: deps.card,
      onTagsChanged(render) {
        renders.add(render);
        return () => renders.delete(render);
      },
    }),
  );
  const picker = pickerPlugin({
    key: "tagPickerPlugin",
    trigger: tagTrigger,
    keepsOpen: PICKER_FILTER_CHARACTER,
    viewState: deps.pickerView,
  });
  return {
    remark: [...construction.remark],
    nodes: [...construction.schema],
    views: [construction.view],
    plugins: [$prose(() => picker.plugin)],
    picker,
    /** The dropdown's choice: a chip for the name in place of the trigger and the query. */
    insertChip(view: EditorView, position: number, tagName: string) {
      const type = view.state.schema.nodes[tagKind.node]!;
      picker.commit(view, position, type.create({ tagName }));
    },
    dispose() {
      stopWatch();
      renders.clear();
    },
  };
}
