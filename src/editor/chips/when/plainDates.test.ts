// Plain DD.MM.YYYY dates found in the rich editor and turned into day chips.
import { describe, expect, it } from "vitest";
import { useHeadlessEditors } from "../../../testing/headlessEditors";
import { convertPlainDates, findPlainDates } from "./plainDates";

const editorOver = useHeadlessEditors();

describe("plain dates", () => {
  it("finds only real dates of two, two and four digits standing alone, outside code", async () => {
    const editor = await editorOver(
      "Due 31.12.2025, then 01.02.2026 at noon\n\nNot 31.02.2026 1.2.2026 31.12.25 2.31.12.2025 31.12.2025.1 `15.03.2026`\n\n```\n15.03.2026\n```\n",
    );
    expect(findPlainDates(editor.view.state.doc).map(({ text, token, line }) => [text, token, line])).toStrictEqual([
      ["31.12.2025", "!when[2025-12-31]", "Due 31.12.2025, then 01.02.2026 at noon"],
      ["01.02.2026", "!when[2026-02-01]", "Due 31.12.2025, then 01.02.2026 at noon"],
    ]);
  });

  it("turns the chosen findings into day chips, skipping one whose text has changed since", async () => {
    const editor = await editorOver("From 01.03.2026 to 15.03.2026 and 20.03.2026\n");
    const [first, second, third] = findPlainDates(editor.view.state.doc);
    // The second date is edited after the scan; the third is left unticked.
    editor.view.dispatch(editor.view.state.tr.insertText("7", second!.to - 1, second!.to));
    expect(convertPlainDates(editor.view, [first!, second!])).toBe(1);
    expect(editor.markdown()).toBe("From !when[2026-03-01] to 15.03.2027 and 20.03.2026\n");
    expect(convertPlainDates(editor.view, [third!].map((f) => ({ ...f, from: f.from - 100, to: f.to - 100 })))).toBe(0);
  });
});
