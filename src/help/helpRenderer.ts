// A section's Markdown blocks as display elements, built as virtual nodes (never as an HTML
// string). Only the kinds the manual uses show; headings, links, images, quotes, rules, raw HTML
// and line breaks show nothing.
import { defineComponent, h, type PropType, type VNodeChild } from "vue";
import type { MdNode } from "../syntax/mdast";

function renderChildren(node: MdNode): VNodeChild[] {
  return (node.children ?? []).map(renderNode);
}

function renderNode(node: MdNode): VNodeChild {
  switch (node.type) {
    case "text":
      return node.value ?? "";
    case "paragraph":
      return h("p", renderChildren(node));
    case "strong":
      return h("strong", renderChildren(node));
    case "emphasis":
      return h("em", renderChildren(node));
    case "inlineCode":
      return h("code", node.value ?? "");
    case "code":
      return h("pre", { class: "help-code" }, h("code", node.value ?? ""));
    case "list":
      return h((node as MdNode & { ordered?: boolean }).ordered ? "ol" : "ul", { class: "help-list" }, renderChildren(node));
    case "listItem": {
      const only = node.children?.length === 1 ? node.children[0]! : null;
      return h("li", only?.type === "paragraph" ? renderChildren(only) : renderChildren(node));
    }
    default:
      return null;
  }
}

export const HelpBlocks = defineComponent({
  name: "HelpBlocks",
  props: { blocks: { type: Array as PropType<MdNode[]>, required: true } },
  setup(props) {
    return () => props.blocks.map(renderNode);
  },
});
