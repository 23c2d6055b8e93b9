// The snippet group as the editors mount it, in its registration order: the reader
// `snippetRemark`, the node `snippet` and its view, `snippet-highlight`, and the serializer's
// text handler; the insert menu's item and the fill dialog that the Fill button opens.
import "./snippet.css";
import { shallowRef } from "vue";
import { $prose, $view } from "@milkdown/kit/utils";
import { defineGroup, type GroupPopup } from "../noteSyntaxGroup";
import SnippetFillModal from "./SnippetFillModal.vue";
import type { SnippetFillRequest } from "./snippetFill";
import { snippetRemark, snippetSchema, snippetTextHandler } from "./snippetNode";
import { insertSnippetAtCursor, snippetHighlightPlugin } from "./snippetPlugin";
import { snippetView } from "./snippetView";

export const snippetGroup = defineGroup("snippets", () => {
  const request = shallowRef<SnippetFillRequest | null>(null);
  const popups: GroupPopup[] = [
    { component: SnippetFillModal, props: () => ({ request: request.value }), on: { close: () => (request.value = null) } },
  ];
  return {
    remark: [...snippetRemark],
    nodes: [...snippetSchema],
    views: [$view(snippetSchema.node, () => snippetView((next) => (request.value = next)))],
    plugins: [$prose(() => snippetHighlightPlugin()), snippetTextHandler],
    request,
    menuActions: { snippet: insertSnippetAtCursor },
    popups,
  };
});
