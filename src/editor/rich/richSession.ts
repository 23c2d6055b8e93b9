// What the rich editor and the headless editor do alike once the editor exists: write the note's
// Markdown once as loaded (reused by the integrity check and the change reports), decide the
// integrity lock once, route the change reports, written through the per-block store, and take a
// text changed elsewhere in place. Typing done before the session starts (while a big note came
// in) is reported as soon as it starts.
import type { Editor } from "@milkdown/kit/core";
import { editorViewCtx, parserCtx, serializerCtx } from "@milkdown/kit/core";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { BlockMarkdown } from "./blockMarkdown";
import { changeListener } from "./changeListener";
import { replaceDocument } from "./documentReplace";
import { ChangeReports, type ChangeCallbacks } from "./changeReports";
import { missingWords } from "./integrity";
import { quickBlock } from "./quickBlocks";
import { announceIntegrityLock } from "./integrityNotice";

/** Registers, before the editor is created, the change report for the session to come. */
export function routeReports(editor: Editor, target: () => RichSession | null): void {
  editor.use(
    changeListener((doc) => {
      const session = target();
      if (session && !session.reports.locked) session.reports.report(session.write(doc));
    }),
  );
}

export interface RichSession {
  reports: ChangeReports;
  /** The words the rich view would lose; empty while the note is editable. */
  missing: string[];
  /** The current document's Markdown. */
  serialize(): string;
  /** A document's Markdown, writing only the blocks not written before. */
  write(doc: ProseNode): string;
  /**
   * A text changed elsewhere, taken in place; false while the integrity lock is on, or when the
   * rich view would lose words of it: the editor is then rebuilt, and locks as it opens.
   */
  replaceText(markdown: string): boolean;
}

/** Starts the session on a created editor over the stored text; `untyped` is the document as
 * loaded when the user typed into it before (else the editor's document is that). */
export function startSession(editor: Editor, stored: string, callbacks: ChangeCallbacks, untyped: ProseNode | null = null): RichSession {
  // Called only while the editor exists: the owner disposes the reports before destroying it.
  const blocks = new BlockMarkdown((doc) => editor.action((ctx) => ctx.get(serializerCtx)(doc)), quickBlock);
  const write = (doc: ProseNode) => blocks.write(doc);
  const serialize = () => write(editor.action((ctx) => ctx.get(editorViewCtx).state.doc));
  const loaded = untyped ? write(untyped) : serialize();
  performance.mark("tessaline:open-written");
  const reports = new ChangeReports(loaded, callbacks, serialize);
  const missing = missingWords(stored, loaded);
  performance.mark("tessaline:open-checked");
  if (missing.length > 0) {
    reports.lock();
    editor.action((ctx) => ctx.get(editorViewCtx).setProps({ editable: () => false }));
    announceIntegrityLock(missing);
  } else if (untyped) reports.report(serialize());
  const replaceText = (markdown: string) => {
    if (reports.locked) return false;
    const next = editor.action((ctx) => ctx.get(parserCtx)(markdown));
    if (!next || missingWords(markdown, write(next)).length > 0) return false;
    const view = editor.action((ctx) => ctx.get(editorViewCtx));
    const tr = replaceDocument(view.state, next);
    if (tr) view.dispatch(tr);
    reports.rebase(serialize());
    return true;
  };
  return { reports, missing, serialize, write, replaceText };
}
