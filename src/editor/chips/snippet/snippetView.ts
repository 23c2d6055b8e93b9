// The snippet in the rich editor: a frame whose header counts the fields and offers "Fill", over
// the editable blocks. Fill sends the fields and the segments of the snippet as it is now.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { EditorView, NodeView, ViewMutationRecord } from "@milkdown/kit/prose/view";
import { t } from "../../../i18n/messages";
import { shownText } from "./shownText";
import { snippetFields, type SnippetFillRequest, type SnippetSegment } from "./snippetFill";

/** The text the fields are read from: every block's text, a line break each, code blocks left out. */
export function snippetFieldText(snippet: ProseNode): string {
  const lines: string[] = [];
  snippet.descendants((node) => {
    if (node.type.spec.code) return false;
    if (node.isTextblock) {
      lines.push(node.textContent);
      return false;
    }
    return true;
  });
  return lines.join("\n");
}

function segmentsOf(snippet: ProseNode, body: HTMLElement): SnippetSegment[] {
  const segments: SnippetSegment[] = [];
  snippet.forEach((child, _offset, index) => {
    if (child.type.spec.code) return void segments.push({ text: child.textContent, raw: true });
    // The text the page shows for the block (chips by their labels and values), else the node's own.
    const element = body.children[index] as HTMLElement | undefined;
    segments.push({ text: element ? shownText(element) : child.textContent.replace(/\n+$/, ""), raw: false });
  });
  return segments;
}

export function snippetView(onFill: (request: SnippetFillRequest) => void) {
  return (initial: ProseNode, _view: EditorView, _getPos: () => number | undefined): NodeView => {
    let node = initial;
    const dom = document.createElement("div");
    dom.className = "tsl-snippet";
    dom.dataset.type = "snippet";
    const header = document.createElement("div");
    header.className = "tsl-snippet-header";
    header.contentEditable = "false";
    const title = document.createElement("span");
    title.className = "tsl-snippet-title";
    const fill = document.createElement("button");
    fill.type = "button";
    fill.className = "tsl-snippet-fill";
    header.append(title, fill);
    const body = document.createElement("div");
    body.className = "tsl-snippet-body";
    dom.append(header, body);

    const render = () => {
      const count = snippetFields(snippetFieldText(node)).length;
      title.textContent = t("snippet.header", { n: count }, count);
      fill.textContent = t("snippet.fill");
    };
    // The editor keeps its focus and selection.
    fill.addEventListener("mousedown", (event) => event.preventDefault());
    fill.addEventListener("click", () => {
      onFill({ fields: snippetFields(snippetFieldText(node)), segments: segmentsOf(node, body) });
    });
    render();

    return {
      dom,
      contentDOM: body,
      update(next) {
        if (next.type !== node.type) return false;
        node = next;
        render();
        return true;
      },
      stopEvent: (event) => event.target instanceof Node && header.contains(event.target),
      ignoreMutation: (mutation: ViewMutationRecord) => mutation.type !== "selection" && header.contains(mutation.target),
    };
  };
}
