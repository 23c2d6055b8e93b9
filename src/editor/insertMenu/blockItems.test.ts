// The insert menu's block items: each turns a fresh paragraph into its block.
import { afterEach, expect, it } from "vitest";
import { headlessEditor, type HeadlessEditor } from "../../testing/headlessEditor";

let open: HeadlessEditor | null = null;
afterEach(async () => {
  await open?.destroy();
  open = null;
});

const cases: [id: string, written: string][] = [
  ["text", "Intro\n\nx\n"],
  ["h1", "Intro\n\n# x\n"],
  ["h6", "Intro\n\n###### x\n"],
  ["quote", "Intro\n\n> x\n"],
  ["bullet-list", "Intro\n\n* x\n"],
  ["ordered-list", "Intro\n\n1. x\n"],
  ["task-list", "Intro\n\n* [ ] x\n"],
  ["code", "Intro\n\n```\nx\n```\n"],
  ["math", "Intro\n\n```LaTeX\nx\n```\n"],
];

it.each(cases)("%s after a paragraph, then typing, writes %j", async (id, written) => {
  open = await headlessEditor("Intro");
  open.cursorAfter("Intro");
  open.menu.pickInsertItem(id);
  open.type("x");
  expect(open.markdown()).toBe(written);
});

it("a divider goes after the block and a table of three rows by three columns takes the cursor into it", async () => {
  open = await headlessEditor("Intro");
  open.cursorAfter("Intro");
  open.menu.pickInsertItem("divider");
  expect(open.markdown()).toBe("Intro\n\n***\n");
  open.cursorAfter("Intro");
  open.menu.pickInsertItem("table");
  open.type("x");
  const written = open.markdown();
  expect(written.split("\n").filter((line) => line.startsWith("|"))).toHaveLength(4);
  expect(written).toContain("| x");
});
