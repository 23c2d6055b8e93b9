// Each example of the manual, read back as the note it becomes: through the note syntax's
// readers and through the rich editor, which must show it as the chips the topic explains,
// lose no words and leave its totals as written.
import { describe, expect, it } from "vitest";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { findStoredMarkers, readEntryCards, readSnippetContainers, snippetBlanks, plainText } from "../syntax";
import { topLevelBlocks } from "../syntax/cases/markdown";
import { useHeadlessEditors } from "../testing/headlessEditors";
import { helpExampleCode, helpTopicsFor } from "./helpTopics";

const editorOver = useHeadlessEditors();

// The markers of each example (name and payload, in order), and the rich editor's nodes for them.
const expected: Record<string, { markers: [string, string][]; nodes: string[] }> = {
  // The card is one node; its tags are its own text.
  "ref-entry": { markers: [["#tag", "Hardware"]], nodes: ["ref_entry"] },
  "ref-chip": { markers: [["@ref", "Battle-Station"]], nodes: ["ref_chip"] },
  "rel-chip": { markers: [["@rel", "id=0123456789abcdef0123456789abcdef|title=Project plan"]], nodes: ["rel_chip"] },
  "tag-chip": { markers: [["#tag", "Ops"]], nodes: ["tag_chip"] },
  deadline: {
    markers: [["!deadline", "2026-11"], ["!deadline", "2026-12-15"]],
    nodes: ["deadline_chip", "deadline_chip"],
  },
  when: {
    markers: [
      ["!when", "2026-10-19T14:30"],
      ["!when", "2026-10-20T10:00-10:30"],
      ["!when", "2026-10-19"],
      ["=tsum", "01:30"],
      ["!when", "09:00-10:30"],
    ],
    nodes: ["when_chip", "when_chip", "when_chip", "tsum_chip", "when_chip"],
  },
  status: {
    markers: [["!status", "in-progress"], ["!status", "in-progress"], ["!status", "deferred"]],
    nodes: ["status_chip", "status_chip", "status_chip"],
  },
  "num-chip": { markers: [["+num", "3"], ["+num", "2.5"]], nodes: ["num_chip", "num_chip"] },
  "sum-chip": { markers: [["=sum", "7.5"], ["+num", "3"], ["+num", "4.5"]], nodes: ["sum_chip", "num_chip", "num_chip"] },
  "tnum-chip": { markers: [["+tnum", "01:30"], ["+tnum", "00:45"]], nodes: ["tnum_chip", "tnum_chip"] },
  "tsum-chip": {
    markers: [["=tsum", "02:15"], ["+tnum", "01:30"], ["+tnum", "00:45"]],
    nodes: ["tsum_chip", "tnum_chip", "tnum_chip"],
  },
  "plan-chip": {
    markers: [
      ["=plan", "=05:00..07:00"],
      ["=plan", "02:00..03:00"],
      ["=plan", "03:00..04:00"],
      ["=sum", "42"],
      ["=plan", "..50"],
      ["+num", "12"],
      ["+num", "30"],
    ],
    nodes: ["plan_chip", "plan_chip", "plan_chip", "sum_chip", "plan_chip", "num_chip", "num_chip"],
  },
  snippet: { markers: [], nodes: ["snippet"] },
  secret: {
    markers: [["@secret", "provider=keepasshttp;vault=KeePass;entry=Personal%2FBanking%2FLogin;field=password"]],
    nodes: ["secret_chip"],
  },
};

const examples = helpTopicsFor("en").flatMap((topic) => {
  const code = helpExampleCode(topic);
  return code === null ? [] : [{ id: topic.id, code }];
});
const markersOf = (text: string) => findStoredMarkers(text).map((m): [string, string] => [m.name, m.payload]);
const chipNodes = /_chip$|^ref_entry$|^snippet$/;

function nodeNames(doc: ProseNode): string[] {
  const names: string[] = [];
  doc.descendants((node) => {
    if (chipNodes.test(node.type.name)) names.push(node.type.name);
  });
  return names;
}

describe("the manual's examples", () => {
  it("are the fourteen with an expectation", () => {
    expect(examples.map((example) => example.id)).toStrictEqual(Object.keys(expected));
  });

  it.each(examples)("$id holds its markers and reads into the rich editor as its chips", async ({ id, code }) => {
    expect(markersOf(code), id).toStrictEqual(expected[id]!.markers);
    const editor = await editorOver(code);
    expect(nodeNames(editor.view.state.doc), id).toStrictEqual(expected[id]!.nodes);
    expect(editor.session.missing, id).toStrictEqual([]);
    // The editor keeps totals current: an example whose totals were wrong would be rewritten.
    expect(markersOf(editor.markdown()), id).toStrictEqual(expected[id]!.markers);
  });

  it("show a whole entry card and a snippet with three blanks, one labelled", () => {
    const entry = examples.find((example) => example.id === "ref-entry")!.code;
    const [read] = readEntryCards(topLevelBlocks(entry));
    expect(read!.card).toMatchObject({
      name: "Battle Station",
      alias: "Battle-Station",
      color: "#89b4fa",
      outline: "My main dev machine",
      tags: "#tag[Hardware]",
    });
    expect(read!.card.notes).not.toBe("");

    const snippet = examples.find((example) => example.id === "snippet")!.code;
    const items = readSnippetContainers(topLevelBlocks(snippet));
    expect(items.map((item) => item.kind)).toStrictEqual(["snippet"]);
    const content = items[0]!.kind === "snippet" ? items[0]!.content.map(plainText).join("\n") : "";
    expect(snippetBlanks(content).map((blank) => [blank.name, blank.label])).toStrictEqual([
      ["name", "Customer name"],
      ["order_id", "order_id"],
      ["date", "date"],
    ]);
  });
});
