// What the note editor does for each of the context menu's events, on the editor shown when the
// menu opened. The menu is closed before every action; the actions the rich editor must get its
// focus back for run on the next turn of the event loop.
import { writeClipboardText } from "../../api/clipboardText";
import { shellCommands } from "../../api/commands/shell";
import { reportError, showInfo } from "../../api/toasts";
import { t } from "../../i18n/messages";
import { prepareImage, readClipboardImage } from "../chips/image/prepareImage";
import type { EditorMode, NumberConversion, ShownEditor } from "../noteTextEditor";
import type { PlainDateFinding } from "../chips/when/plainDates";
import { shoppingListText } from "../prefills";
import type { ContextMenuFacts } from "./contextMenuState";
import { copyAsFormat } from "./plainText";

export interface ContextMenuHost {
  editor: () => ShownEditor | null;
  mode: () => EditorMode;
  noteId: () => string | null;
  facts: () => ContextMenuFacts | null;
  close: () => void;
  /** Puts back the selection the menu was opened on, which the items act on. */
  restoreSelection: () => void;
  spelling: { addWord: (word: string) => Promise<unknown>; ignore: (word: string) => void };
  /** The rich editor's status change of the selection; null removes the status. */
  setStatus: (key: string | null) => void;
  openSecretReveal: (x: number, y: number) => void;
  updateContent: (markdown: string) => void;
  /** The raw editor's 300 ms save after a change made from the menu. */
  saveSoon: () => void;
  extractSubnote: (text: string) => void;
  /** Keeps the note's text as a snapshot before a conversion; false when it could not. */
  keepTextBefore: () => Promise<boolean>;
  /** The review of the plain dates the rich editor found. */
  reviewPlainDates: (findings: PlainDateFinding[]) => void;
  /** The rich editor's insert menu at a text position. */
  openInsertMenuAt: (position: number) => void;
  /** The week picker of the work-week prefill; the picked week goes in at insertPos. */
  openWeekPicker: (x: number, y: number, insertPos: number) => void;
}

const nextTurn = (action: () => void) => setTimeout(action, 0);

export function contextMenuActions(host: ContextMenuHost) {
  // Every handler closes the menu first and works on what it knew when it opened.
  function taking(action: (editor: ShownEditor, facts: ContextMenuFacts) => void | Promise<void>) {
    return (): void => {
      const facts = host.facts();
      const editor = host.editor();
      if (facts) host.restoreSelection();
      host.close();
      if (facts && editor) void action(editor, facts);
    };
  }
  const rawSave = (changed: boolean) => changed && host.mode() === "raw" && host.saveSoon();

  async function pasteImage(editor: ShownEditor, insertPos: number, embedded: boolean): Promise<void> {
    const context = t("noteContextMenu.pasteImageContext");
    try {
      const file = await readClipboardImage();
      if (!file) {
        showInfo(context, t("noteContextMenu.pasteImageNoImage"));
        return;
      }
      const source = await prepareImage(file, host.noteId(), embedded);
      editor.insertMarkdownAt(insertPos, `![](${source})`);
    } catch (error) {
      reportError(context, error);
    }
  }

  return {
    "spelling-replace": (suggestion: string) =>
      taking((editor, { spelling }) => {
        if (spelling) nextTurn(() => editor.replaceWord?.(spelling.from, spelling.to, spelling.word, suggestion));
      })(),
    "spelling-add": taking((_editor, { spelling }) => {
      if (!spelling) return;
      const word = spelling.word;
      host.spelling.addWord(word).catch((error: unknown) => reportError(t("noteContextMenu.spellingAdd", { word }), error));
    }),
    "spelling-ignore": taking((_editor, { spelling }) => {
      if (spelling) host.spelling.ignore(spelling.word);
    }),
    copy: taking((editor) => editor.copySelection()),
    "copy-with-secrets": taking((_editor, { x, y }) => host.openSecretReveal(x, y)),
    "copy-format": (format: string) =>
      taking(async (editor) => {
        const markdown = editor.serializeSelection();
        const text = markdown ? copyAsFormat(markdown, format) : null;
        if (text !== null) await writeClipboardText(text);
      })(),
    cut: taking(async (editor) => {
      const result = await editor.cutSelection();
      if (!result) return;
      host.updateContent(result.remaining);
      rawSave(true);
    }),
    paste: taking((editor) => editor.pasteSelection()),
    "paste-image": (kind: "blob" | "embedded") =>
      taking((editor, { insertPos }) => pasteImage(editor, insertPos, kind === "embedded"))(),
    "select-all": taking((editor) => editor.selectAll()),
    "turn-into-checklist": taking((editor) => void rawSave(editor.turnSelectionIntoChecklist())),
    "convert-numbers": (kind: NumberConversion) =>
      taking(async (editor) => {
        if (await host.keepTextBefore()) rawSave((editor.convertNumbersInSelection?.(kind) ?? 0) > 0);
      })(),
    "convert-chips": taking((editor) => {
      if (host.mode() === "milkdown") nextTurn(() => host.reviewPlainDates(editor.findPlainDates?.() ?? []));
    }),
    "set-status": (key: string | null) =>
      taking(() => {
        if (host.mode() === "milkdown") nextTurn(() => host.setStatus(key));
      })(),
    "extract-subnote": taking((editor) => {
      const result = editor.extractSelection();
      if (!result) return;
      host.updateContent(result.remaining);
      rawSave(true);
      host.extractSubnote(result.extracted);
    }),
    "insert-block": taking((_editor, { insertPos }) => {
      if (host.mode() === "milkdown") nextTurn(() => host.openInsertMenuAt(insertPos));
    }),
    "prefill-shopping-list": taking((editor, { insertPos }) => editor.insertMarkdownAt(insertPos, shoppingListText())),
    "prefill-work-week": taking((_editor, { x, y, insertPos }) => host.openWeekPicker(x, y, insertPos)),
    "open-devtools": taking(() => shellCommands.toggleDevtools()),
    cancel: host.close,
  };
}
