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

/** A bare editor over the Markdown in a fixed layer over the page, and its removal. */
export function openFloor(markdown: string): { view: EditorView; close(): void } {
  const host = document.createElement("div");
  host.id = "tsl-floor";
  host.style.cssText = "position:fixed;inset:0;overflow:auto;background:#fff;color:#000;z-index:99999;padding:8px";
  document.body.append(host);
  const doc = defaultMarkdownParser.parse(markdown);
  const view = new EditorView(host, { state: EditorState.create({ doc, plugins: [history(), keymap(baseKeymap)] }) });
  return {
    view,
    close() {
      view.destroy();
      host.remove();
    },
  };
}

(window as unknown as { __tslFloor: unknown }).__tslFloor = { openFloor };
