// Headless editors a test file opens, each destroyed after its test.
import { afterEach } from "vitest";
import { headlessEditor, type HeadlessEditor, type HeadlessOptions } from "./headlessEditor";

/** Registers the clean-up; answers the opener. */
export function useHeadlessEditors(): (stored: string, options?: HeadlessOptions) => Promise<HeadlessEditor> {
  let open: HeadlessEditor[] = [];
  afterEach(async () => {
    for (const editor of open) await editor.destroy();
    open = [];
  });
  return async (stored, options) => {
    const editor = await headlessEditor(stored, options);
    open.push(editor);
    return editor;
  };
}
