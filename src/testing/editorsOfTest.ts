// Headless editors that a test file opens and that go away after each of its tests.
import { afterEach } from "vitest";
import { headlessEditor, type HeadlessEditor, type HeadlessOptions } from "./headlessEditor";

/** Registers the clean-up; the answer opens an editor over stored Markdown. */
export function editorsOfTest(defaults: HeadlessOptions = {}): (stored: string) => Promise<HeadlessEditor> {
  let open: HeadlessEditor[] = [];
  afterEach(async () => {
    for (const editor of open) await editor.destroy();
    open = [];
  });
  return async (stored) => {
    const editor = await headlessEditor(stored, defaults);
    open.push(editor);
    return editor;
  };
}
