// What the rich editor and the headless editor do alike once the editor exists: keep the note's
// Markdown as loaded, decide the integrity lock once, and route the listener's reports.
import type { Editor } from "@milkdown/kit/core";
import { editorViewCtx, serializerCtx } from "@milkdown/kit/core";
import { listenerCtx } from "@milkdown/kit/plugin/listener";
import { ChangeReports, type ChangeCallbacks } from "./changeReports";
import { missingWords } from "./integrity";
import { announceIntegrityLock } from "./integrityNotice";

/** Subscribes, before the editor is created, to the listener's reports for the session to come. */
export function routeReports(editor: Editor, target: () => ChangeReports | null): void {
  editor.config((ctx) => {
    ctx.get(listenerCtx).markdownUpdated((_ctx, markdown) => target()?.report(markdown));
  });
}

export interface RichSession {
  reports: ChangeReports;
  /** The words the rich view would lose; empty while the note is editable. */
  missing: string[];
  serialize(): string;
}

/** Starts the session on a created editor over the stored text. */
export function startSession(editor: Editor, stored: string, callbacks: ChangeCallbacks): RichSession {
  // Called only while the editor exists: the owner disposes the reports before destroying it.
  const serialize = () => editor.action((ctx) => ctx.get(serializerCtx)(ctx.get(editorViewCtx).state.doc));
  const loaded = serialize();
  const reports = new ChangeReports(loaded, callbacks, serialize);
  const missing = missingWords(stored, loaded);
  if (missing.length > 0) {
    reports.lock();
    editor.action((ctx) => ctx.get(editorViewCtx).setProps({ editable: () => false }));
    announceIntegrityLock(missing);
  }
  return {
    reports,
    missing,
    serialize,
  };
}
