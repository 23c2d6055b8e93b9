// The window's keys, each dispatching its command through the table.
import { afterEach, describe, expect, it } from "vitest";
import { createCommandTable } from "../shell/commands";
import { rootCommands, type RootActions } from "./commandTable";
import { installShortcuts } from "../shell/shortcuts";
import { windowShortcuts } from "./shortcuts";

interface Case {
  key: string;
  ctrl?: boolean;
  meta?: boolean;
  inEditor?: boolean;
  /** Pressed in a text field inside the editor area (an image's caption). */
  inField?: boolean;
  /** The command the press runs, or none. */
  runs: string | null;
}

const cases: Case[] = [
  { key: "Escape", runs: "close-popup" },
  { key: "Escape", inEditor: true, runs: "close-popup" },
  { key: "f", ctrl: true, inEditor: true, runs: "find" },
  { key: "F", meta: true, inEditor: true, runs: "find" },
  { key: "h", ctrl: true, inEditor: true, runs: "find-replace" },
  { key: "b", ctrl: true, inEditor: true, runs: "format-bold" },
  { key: "I", meta: true, inEditor: true, runs: "format-italic" },
  { key: "b", ctrl: true, runs: null },
  { key: "i", inEditor: true, runs: null },
  // The find keys belong to the editor area; elsewhere and without the modifier they are typing.
  { key: "f", ctrl: true, runs: null },
  { key: "f", inEditor: true, runs: null },
  { key: "Escape", ctrl: true, runs: null },
  // A field's own formatting keys do nothing to the editor's text; the window's keys still work.
  { key: "b", ctrl: true, inField: true, runs: null },
  { key: "i", meta: true, inField: true, runs: null },
  { key: "f", ctrl: true, inField: true, runs: "find" },
  { key: "Escape", inField: true, runs: "close-popup" },
];

let remove = () => {};
afterEach(() => {
  remove();
  document.body.replaceChildren();
});

describe("the window's shortcuts", () => {
  it("run the command each key is bound to, only where it is bound", () => {
    const ran: string[] = [];
    const ids = [...new Set(windowShortcuts.map((shortcut) => shortcut.command))];
    const table = createCommandTable(ids.map((id) => ({ id, labelKey: "app.commands.find", run: () => void ran.push(id) })));
    remove = installShortcuts(table, windowShortcuts);
    const editor = document.body.appendChild(document.createElement("div"));
    editor.className = "editor-container";
    const inside = editor.appendChild(document.createElement("div"));
    const field = inside.appendChild(document.createElement("input"));
    const outside = document.body.appendChild(document.createElement("div"));
    for (const { key, ctrl = false, meta = false, inEditor = false, inField = false, runs } of cases) {
      ran.length = 0;
      const target = inField ? field : inEditor ? inside : outside;
      target.dispatchEvent(new KeyboardEvent("keydown", { key, ctrlKey: ctrl, metaKey: meta, bubbles: true }));
      expect(ran, `${ctrl ? "Ctrl+" : ""}${meta ? "Cmd+" : ""}${key}`).toStrictEqual(runs ? [runs] : []);
    }
  });

  it("leave a key whose command is not built to the page", () => {
    const table = createCommandTable([{ id: "find", labelKey: "app.commands.find" }]);
    remove = installShortcuts(table, windowShortcuts.filter((shortcut) => shortcut.command === "find"));
    const editor = document.body.appendChild(document.createElement("div"));
    editor.className = "editor-container";
    const press = new KeyboardEvent("keydown", { key: "f", ctrlKey: true, bubbles: true, cancelable: true });
    editor.dispatchEvent(press);
    expect(press.defaultPrevented).toBe(false);
  });

  it("open the find bar through the root's commands, the replace row with H, instead of the page's find", () => {
    const opened: boolean[] = [];
    const root = { registry: [], vault: { locked: false }, openFind: (withReplace: boolean) => void opened.push(withReplace) };
    const table = createCommandTable(rootCommands(root as unknown as RootActions));
    remove = installShortcuts(table, windowShortcuts);
    const editor = document.body.appendChild(document.createElement("div"));
    editor.className = "editor-container";
    const presses = ["f", "h"].map((key) => new KeyboardEvent("keydown", { key, ctrlKey: true, bubbles: true, cancelable: true }));
    for (const press of presses) editor.dispatchEvent(press);
    expect(opened).toStrictEqual([false, true]);
    expect(presses.map((press) => press.defaultPrevented)).toStrictEqual([true, true]);
  });

  it("run bold and italic in the rich editor instead of its own keys, and leave them to the raw editor", () => {
    let rich = true;
    const formatted: string[] = [];
    const tools = { rich: () => rich, format: (kind: string) => void formatted.push(kind) };
    const root = { registry: [], vault: { locked: false }, editorTools: () => tools };
    const table = createCommandTable(rootCommands(root as unknown as RootActions));
    remove = installShortcuts(table, windowShortcuts);
    const editor = document.body.appendChild(document.createElement("div"));
    editor.className = "editor-container";
    const reached: string[] = [];
    editor.addEventListener("keydown", (event) => void reached.push(event.key));
    const press = (key: string) => {
      const event = new KeyboardEvent("keydown", { key, ctrlKey: true, bubbles: true, cancelable: true });
      editor.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect([press("b"), press("i")]).toStrictEqual([true, true]);
    expect(formatted).toStrictEqual(["bold", "italic"]);
    expect(reached).toStrictEqual([]);
    rich = false;
    expect(press("b")).toBe(false);
    expect(formatted).toStrictEqual(["bold", "italic"]);
    expect(reached).toStrictEqual(["b"]);
  });
});
