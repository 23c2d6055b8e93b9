// Deadline and when chips in the rich editor: which payloads become chips, what a when chip
// shows (running time, logged "of" length), ":now ", and the two forms' plug-in.
import { afterEach, describe, expect, it, vi } from "vitest";
import type { HeadlessEditor } from "../../../testing/headlessEditor";
import { useHeadlessEditors } from "../../../testing/headlessEditors";

const editorOver = useHeadlessEditors();
afterEach(() => {
  vi.useRealTimers();
});

const chipTexts = (editor: HeadlessEditor, selector: string) => [...editor.view.dom.querySelectorAll<HTMLElement>(selector)].map((chip) => chip.textContent);

describe("reading deadline and when markers", () => {
  it("makes chips of real when values and of any deadline, leaving the rest text", async () => {
    const editor = await editorOver("!when[2026-02-30] !when[2026-10-19T09:00-10] !deadline[whenever] !when[2026-10-20T10:00-10:30]");
    expect(chipTexts(editor, ".tsl-deadline-chip")).toStrictEqual(["📅 whenever"]);
    expect(chipTexts(editor, ".tsl-when-chip")).toStrictEqual(["20.10.2026 10:00\u201310:30"]);
    expect(editor.view.state.doc.textContent).toContain("!when[2026-02-30] !when[2026-10-19T09:00-10]");
    expect(editor.markdown()).toBe("!when[2026-02-30] !when[2026-10-19T09:00-10] !deadline[whenever] !when[2026-10-20T10:00-10:30]\n");
  });

  it("shows what a line logged of a closed window beside its +tnum, with a dashed gap", async () => {
    const editor = await editorOver("* Fixed the rounding !when[10:02-11:40] +tnum[01:30]\n* Other !when[10:00-11:00]\n");
    const [logged, plain] = [...editor.view.dom.querySelectorAll<HTMLElement>(".tsl-when-chip")];
    expect(logged!.textContent).toBe("10:02\u201311:40 · 01:30 of 01:38");
    expect([logged!.dataset.gap, logged!.dataset.minutes, logged!.classList.contains("tsl-when-chip--gap")]).toStrictEqual(["8", "98", true]);
    expect([plain!.textContent, plain!.dataset.gap, plain!.classList.contains("tsl-when-chip--gap")]).toStrictEqual(["10:00\u201311:00", undefined, false]);
    // The gap follows an edit of the +tnum on that line only.
    let tnumPos = -1;
    editor.view.state.doc.descendants((node, pos) => {
      if (node.type.name === "tnum_chip") tnumPos = pos;
    });
    editor.view.dispatch(editor.view.state.tr.setNodeAttribute(tnumPos, "value", 98));
    expect(logged!.textContent).toBe("10:02\u201311:40 · 01:38 of 01:38");
    expect(logged!.dataset.gap).toBe("0");
  });

  it("counts an open window up every minute", async () => {
    vi.useFakeTimers({ now: new Date(2026, 9, 19, 9, 15, 0), toFake: ["setInterval", "clearInterval", "Date"] });
    const editor = await editorOver("* Run !when[2026-10-19T09:00-]\n");
    const chip = editor.view.dom.querySelector<HTMLElement>(".tsl-when-chip")!;
    expect([chip.textContent, chip.dataset.open, chip.classList.contains("tsl-when-chip--open")]).toStrictEqual(["19.10.2026 09:00\u2013 · 00:15", "true", true]);
    vi.advanceTimersByTime(60_000);
    expect(chip.textContent).toBe("19.10.2026 09:00\u2013 · 00:16");
  });
});

describe("creating when chips", () => {
  it("turns :now typed after a blank into a chip of the current minute, and leaves it in code", async () => {
    vi.useFakeTimers({ now: new Date(2026, 9, 19, 14, 30, 0), toFake: ["Date"] });
    const editor = await editorOver("Log");
    editor.cursorAfter("Log");
    editor.type(" :now ");
    expect(editor.markdown()).toBe("Log !when[2026-10-19T14:30]\n");
    const code = await editorOver("```\nx\n```");
    code.cursorAfter("x");
    code.type(" :now ");
    expect(code.markdown()).toContain("x :now ");
  });

  it("opens the form on the trigger, puts the chip in place of it, and removes the trigger on Escape", async () => {
    const editor = await editorOver("a");
    editor.cursorAfter("a");
    editor.type(" !when ");
    const when = editor.syntax.when;
    expect(when.state).toMatchObject({ active: true, fromMenu: false, editNodePos: null });
    when.form.commit(editor.view, "10:00-11:00");
    expect(editor.markdown()).toBe("a !when[10:00-11:00]\n");
    expect(when.state.active).toBe(false);
    editor.type(" !deadline ");
    expect(editor.syntax.deadline.state.active).toBe(true);
    expect(editor.press("Escape")).toBe(true);
    expect(editor.markdown()).toBe("a !when[10:00-11:00] \n");
    expect(editor.syntax.deadline.state.active).toBe(false);
  });

  it("edits a pressed chip in place, and changes nothing when the chip has gone", async () => {
    const editor = await editorOver("due !deadline[2026-03] x");
    const chip = editor.view.dom.querySelector<HTMLElement>(".tsl-deadline-chip")!;
    chip.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    const { deadline } = editor.syntax;
    expect(deadline.state).toMatchObject({ active: true, initialValue: "2026-03", editNodePos: 5 });
    deadline.form.commit(editor.view, "2027");
    expect(editor.markdown()).toBe("due !deadline[2027] x\n");
    editor.view.dom.querySelector<HTMLElement>(".tsl-deadline-chip")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    editor.view.dispatch(editor.view.state.tr.delete(5, 6));
    deadline.form.commit(editor.view, "2028");
    expect(editor.markdown()).toBe("due  x\n");
    expect(deadline.state.active).toBe(false);
  });

  it("opened from the menu inserts at the cursor and removes nothing on cancel", async () => {
    const editor = await editorOver("keep");
    editor.cursorAfter("keep");
    editor.syntax.menuActions.when!(editor.view);
    expect(editor.syntax.when.state).toMatchObject({ active: true, fromMenu: true });
    editor.syntax.when.form.cancel(editor.view);
    expect(editor.markdown()).toBe("keep\n");
    editor.syntax.menuActions.deadline!(editor.view);
    editor.syntax.deadline.form.commit(editor.view, "2026-10-19");
    expect(editor.markdown()).toBe("keep!deadline[2026-10-19]\n");
  });
});
