// A Markdown link without text ("[](https://…)") gets its address as its text, so that it shows
// and can be clicked instead of vanishing from the rich view.
import { $remark } from "@milkdown/kit/utils";
import { defineGroup } from "../noteSyntaxGroup";

interface TreeNode {
  type: string;
  url?: string;
  value?: string;
  children?: TreeNode[];
}

function fillEmptyLinks(node: TreeNode): void {
  if (node.type === "link" && node.children?.length === 0) node.children.push({ type: "text", value: node.url ?? "" });
  node.children?.forEach(fillEmptyLinks);
}

const linkTextFallback = $remark("linkTextFallback", () => () => (tree: object) => fillEmptyLinks(tree as TreeNode));

export const linkTextGroup = defineGroup("linkText", () => ({ remark: [...linkTextFallback] }));
