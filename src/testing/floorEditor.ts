// The floor the rich editor's benchmarks are measured against, in the same page: a bare
// ProseMirror editor over the CommonMark schema, its Markdown read with markdown-it, with the
// base keymap and undo history and nothing else. Built on its own (vite.floor.config.ts) and
// handed to the page by the benchmark; the application never loads it.
import { defaultMarkdownParser } from "prosemirror-markdown";
import { baseKeymap } from "@milkdown/kit/prose/commands";
import { history } from "@milkdown/kit/prose/history";
import { keymap } from "@milkdown/kit/prose/keymap";
import { EditorState } from "@milkdown/kit/prose/state";
import { EditorView } from "@milkdown/kit/prose/view";

/** A bare editor over the Markdown in place of what the container shows (the page's editor
 * area, so that it is laid out as the rich editor is), and its removal, which shows that again. */
export function openFloor(markdown: string, container: HTMLElement): { view: EditorView; close(): void } {
  const hidden = [...container.children].filter((child): child is HTMLElement => child instanceof HTMLElement);
  for (const child of hidden) child.style.display = "none";
  const host = document.createElement("div");
  host.id = "tsl-floor";
  host.style.cssText = "position:relative;height:100%;overflow:auto";
  container.append(host);
  const doc = defaultMarkdownParser.parse(markdown);
  const view = new EditorView(host, { state: EditorState.create({ doc, plugins: [history(), keymap(baseKeymap)] }) });
  return {
    view,
    close() {
      view.destroy();
      host.remove();
      for (const child of hidden) child.style.display = "";
    },
  };
}

(window as unknown as { __tslFloor: unknown }).__tslFloor = { openFloor };
