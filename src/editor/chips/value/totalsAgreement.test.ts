// The editor's =tsum totals (counted in the document's tree) against a total counted in the
// text by indentation, as a reader of stored notes counts it: a list line's =tsum adds every
// deeper list line below it up to the next line indented as little. They agree on the layouts
// a log has; a soft line break inside an item and "1)" items are where the two readings part.
import { describe, expect, it } from "vitest";
import { formatDuration, parseDuration, parseWhen, windowLength } from "../../../syntax";
import type { HeadlessEditor } from "../../../testing/headlessEditor";
import { useHeadlessEditors } from "../../../testing/headlessEditors";

const editorOver = useHeadlessEditors();

const listLine = /^([ \t]*)(?:[-*+]|\d+\.)[ \t]+(.*)$/;
const width = (blank: string) => blank.replace(/\t/g, "    ").length;
const leading = (line: string) => width(/^[ \t]*/.exec(line)![0]);

function lineMinutes(rest: string): number {
  const logged = [...rest.matchAll(/\+tnum\\?\[(\d{2,}:[0-5]\d)\]/g)].map((m) => parseDuration(m[1]!)!);
  if (logged.length > 0) return logged.reduce((a, b) => a + b, 0);
  let windows = 0;
  for (const m of rest.matchAll(/!when\\?\[([^\]]*)\]/g)) {
    const when = parseWhen(m[1]!);
    windows += (when && windowLength(when)) ?? 0;
  }
  return windows;
}

/** The totals of the text's =tsum list lines, in order, counted by indentation. */
function indentTotals(text: string): string[] {
  const lines = text.split("\n");
  const totals: string[] = [];
  lines.forEach((line, index) => {
    const own = listLine.exec(line);
    if (!own || !/=tsum\\?\[/.test(own[2]!)) return;
    const r = width(own[1]!);
    let total = 0;
    for (const next of lines.slice(index + 1)) {
      if (next.trim() === "") continue;
      const item = listLine.exec(next);
      if ((item ? width(item[1]!) : leading(next)) <= r) break;
      if (item) total += lineMinutes(item[2]!);
    }
    totals.push(formatDuration(total));
  });
  return totals;
}

/** The editor's totals after an edit on every line, the =tsum chips of list lines in order. */
async function editorTotals(text: string): Promise<string[]> {
  const editor: HeadlessEditor = await editorOver(text);
  const ends: number[] = [];
  editor.view.state.doc.descendants((node, pos) => {
    if (node.isTextblock) ends.push(pos + node.nodeSize - 1);
    return !node.isTextblock;
  });
  // Attribute changes keep every position: each line is edited where it ends.
  for (const end of ends) {
    editor.view.dispatch(editor.view.state.tr.insertText("x", end));
    editor.view.dispatch(editor.view.state.tr.delete(end, end + 1));
  }
  const totals: string[] = [];
  editor.view.state.doc.descendants((node, _pos, parent) => {
    if (node.type.name === "tsum_chip" && parent?.type.name === "paragraph") totals.push(formatDuration(Number(node.attrs.value)));
    return true;
  });
  return totals;
}

const agreeing: string[] = [
  "- Day =tsum[00:00]\n  - Fix !when[10:02-11:40]\n  - Call +tnum[00:30]\n",
  "- Week =tsum[00:00]\n  - Mon =tsum[00:00]\n    - a +tnum[01:00]\n    - b !when[09:00-10:15]\n  - Tue =tsum[00:00]\n    - c +tnum[02:00] !when[09:00-17:00]\n",
  "* Night =tsum[00:00]\n    * Shift !when[23:00-01:00]\n    * Open !when[09:00-]\n",
  "1. Day =tsum[00:00]\n   1. Log +tnum[03:15]\n   2. More +tnum[50:00]\n",
  "- [ ] Task =tsum[00:00]\n  - [x] Done +tnum[00:45]\n",
];

describe("=tsum in the editor and counted by indentation", () => {
  it.each(agreeing)("agree on %j", async (text) => {
    expect(await editorTotals(text)).toStrictEqual(indentTotals(text));
  });

  // The editor counts a soft-broken line with its item (one paragraph), the text reading does
  // not (it is no list line); the text reading knows no "1)" items.
  const parting: [string, string, string[], string[]][] = [
    ["soft line break", "- Day =tsum[00:00]\n  - a +tnum[01:00]\n    more +tnum[00:30]\n", ["01:30"], ["01:00"]],
    ["\"1)\" items", "- Day =tsum[00:00]\n  1) a +tnum[01:00]\n  2) b +tnum[00:20]\n", ["01:20"], ["00:00"]],
  ];
  it.each(parting)("part on a %s", async (_name, text, editor, indented) => {
    expect(await editorTotals(text)).toStrictEqual(editor);
    expect(indentTotals(text)).toStrictEqual(indented);
  });
});
