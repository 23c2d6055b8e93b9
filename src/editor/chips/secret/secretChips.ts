// The secret group of the rich editor, in its registration order: the reader `secretChipRemark`,
// the node `secret_chip`, its view, and the form plug-in that "@secret ", the menu or a chip opens.
import { $prose } from "@milkdown/kit/utils";
import { chipConstruction } from "../chipConstruction";
import { secretChipDom } from "./secretChipView";
import { secretFormPlugin, type SecretFormView } from "./secretFormPlugin";
import { secretKind } from "./secretKind";

export function secretChips(formView: SecretFormView) {
  const form = secretFormPlugin(formView);
  const construction = chipConstruction(secretKind, (node, context) =>
    secretChipDom(node, context, (position, fields) => form.openOnChip(context.view, position, fields)),
  );
  return {
    remark: [...construction.remark],
    nodes: [...construction.schema],
    views: [construction.view],
    plugins: [$prose(() => form.plugin)],
    form,
  };
}
