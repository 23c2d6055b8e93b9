import { describe, expect, it } from "vitest";
import {
  helpCategoriesFor,
  helpExampleCode,
  helpInShort,
  helpSectionText,
  helpTopicsFor,
  mergeHelpTopics,
  parseHelpDocument,
  type HelpTopic,
} from "./helpTopics";
import english from "./documents/en";
import russian from "./documents/ru";

// The manual's topics in their order, and the ones that carry an example.
const topicIds = [
  "ref-entry", "ref-chip", "rel-chip", "tag-chip", "deadline", "when", "status", "num-chip", "sum-chip",
  "tnum-chip", "tsum-chip", "plan-chip", "snippet", "secret", "insert-menu",
  "creating-notes", "history", "import-notes", "database-maintenance", "auto-checkpoints", "search",
  "tags-manager", "templates-manager", "rich-vs-raw", "database-switcher", "settings",
  "checklist-status-glyphs", "calendar", "note-context-menu", "prefill-templates", "folding",
  "find-replace", "image-paste", "drag-drop", "appearance", "language",
  "local-first", "vault-disclosure", "portable-markdown", "spellcheck", "fast-note-taking",
];
const exampleIds = topicIds.slice(0, 14);
const withoutHowTo = ["local-first", "vault-disclosure", "portable-markdown"];
const cyrillic = /[а-яё]/i;

const sectionsOf = (topic: HelpTopic) =>
  (["whatIs", "howToUse", "example", "inShort"] as const).filter((kind) => topic[kind] !== undefined);

describe("the built-in manuals", () => {
  it("hold the same 41 topics, English in its order, each with its sections", () => {
    const en = parseHelpDocument(english);
    const ru = parseHelpDocument(russian);
    expect(en.map((topic) => topic.id)).toStrictEqual(topicIds);
    expect([...ru.map((topic) => topic.id)].sort()).toStrictEqual([...topicIds].sort());
    // Russian keeps its calendar topic last in its category, which the merged list does not follow.
    expect(ru.filter((topic) => topic.category === "Панель инструментов").at(-1)!.id).toBe("calendar");
    expect([...new Set(en.map((topic) => topic.category))]).toStrictEqual(["Trigger syntax", "Toolbar", "Concepts"]);
    expect([...new Set(ru.map((topic) => topic.category))]).toStrictEqual(["Синтаксис триггеров", "Панель инструментов", "Концепции"]);
    for (const topic of en) {
      const expected = [
        "whatIs",
        ...(withoutHowTo.includes(topic.id) ? [] : ["howToUse"]),
        ...(exampleIds.includes(topic.id) ? ["example"] : []),
        "inShort",
      ];
      expect(sectionsOf(topic), topic.id).toStrictEqual(expected);
      expect(sectionsOf(ru.find((other) => other.id === topic.id)!), topic.id).toStrictEqual(expected.filter((kind) => kind !== "example"));
    }
  });

  it("show the table's English titles", () => {
    const titles = Object.fromEntries(parseHelpDocument(english).map((topic) => [topic.id, topic.heading]));
    expect(titles["ref-entry"]).toBe("#ref (create an entry)");
    expect(titles["snippet"]).toBe(":::snippet (fill-in template)");
    expect(titles["import-notes"]).toBe("Import notes (from Obsidian or a Markdown folder)");
    expect(titles["fast-note-taking"]).toBe("Built for fast note-taking");
  });

  it("give every example as exactly one Markdown code block", () => {
    const withExample = helpTopicsFor("en").filter((topic) => topic.example);
    expect(withExample.map((topic) => topic.id)).toStrictEqual(exampleIds);
    for (const topic of withExample) {
      expect(topic.example!.blocks.map((block) => block.type), topic.id).toStrictEqual(["code"]);
      expect((topic.example!.blocks[0] as { lang?: string }).lang, topic.id).toBe("markdown");
      expect(helpExampleCode(topic), topic.id).not.toBe("");
    }
  });

  it("merge into Russian prose with the English examples, in English order", () => {
    const en = helpTopicsFor("en");
    const ru = helpTopicsFor("ru");
    expect(ru.map((topic) => topic.id)).toStrictEqual(topicIds);
    for (const [index, topic] of ru.entries()) {
      expect(helpSectionText(topic.whatIs), topic.id).toMatch(cyrillic);
      expect(helpInShort(topic.id, "ru"), topic.id).toMatch(cyrillic);
      expect(topic.heading, topic.id).not.toBe(en[index]!.heading);
      expect(helpExampleCode(topic), topic.id).toBe(helpExampleCode(en[index]!));
    }
    expect(helpCategoriesFor("ru").map((category) => category.name)).toStrictEqual(["Синтаксис триггеров", "Панель инструментов", "Концепции"]);
  });

  it("give a locale without a manual, the debug one, the English topics", () => {
    expect(helpTopicsFor("eo")).toStrictEqual(helpTopicsFor("en"));
    expect(helpInShort("tag-chip", "eo")).toBe(helpInShort("tag-chip", "en"));
  });
});

describe("parseHelpDocument", () => {
  const fixture = [
    "Before any category: dropped.",
    "# First",
    "## Plain *title* `code`",
    "<!-- id: plain_1 -->",
    "Outside a section: dropped.",
    "### What is this:",
    "One   line\nand   another.",
    "### Remarks",
    "A section of no kind: dropped.",
    "### In short::",
    "Short.",
    "## No id",
    "Some text where the id should be.",
    "<!-- id: late -->",
    "### Example:",
    "```markdown\none\n```",
    "More.",
    "# Second",
    "## Again",
    "<!--   id:  again-2   -->",
    "### EXAMPLE",
    "```markdown\n#tag[x]\n```",
  ].join("\n\n");
  const topics = parseHelpDocument(fixture);

  it("reads categories, titles without formatting, ids and the four kinds of section", () => {
    expect(topics.map((topic) => [topic.category, topic.heading, topic.id])).toStrictEqual([
      ["First", "Plain  code", "plain_1"],
      ["First", "No id", ""],
      ["Second", "Again", "again-2"],
    ]);
    expect(sectionsOf(topics[0]!)).toStrictEqual(["whatIs", "inShort"]);
    expect(helpSectionText(topics[0]!.whatIs)).toBe("One line and another.");
    expect(helpSectionText(topics[0]!.inShort)).toBe("Short.");
    expect(helpSectionText(undefined)).toBe("");
  });

  it("takes an example's text only when the example is one code block", () => {
    expect(topics[1]!.example!.blocks).toHaveLength(2);
    expect(helpExampleCode(topics[1]!)).toBeNull();
    expect(helpExampleCode(topics[2]!)).toBe("#tag[x]");
  });
});

describe("mergeHelpTopics", () => {
  const topic = (id: string, heading: string, example?: string): HelpTopic => ({
    id,
    category: "C",
    heading,
    ...(example ? { example: { blocks: [{ type: "code", value: example }] } } : {}),
  });

  it("keeps English order and examples, English where untranslated, and drops translated-only topics", () => {
    const english = [topic("a", "A", "ex-a"), topic("b", "B"), topic("", "Anonymous"), topic("c", "C")];
    const translated = [topic("c", "В"), topic("only", "Только"), topic("a", "А", "own"), topic("", "Аноним")];
    const merged = mergeHelpTopics(english, translated);
    expect(merged.map((t) => [t.id, t.heading, helpExampleCode(t)])).toStrictEqual([
      ["a", "А", "ex-a"],
      ["b", "B", null],
      ["", "Anonymous", null],
      ["c", "В", null],
    ]);
  });
});

describe("helpInShort", () => {
  it("answers the summary of a known id, and nothing for an unknown or empty one", () => {
    expect(helpInShort("tag-chip", "en")).toBe("Label a line with a tag.");
    expect(helpInShort("tag-chip", "ru")).toBe("Пометить строку тегом.");
    expect(helpInShort("no-such-topic", "en")).toBeNull();
    expect(helpInShort("", "en")).toBeNull();
  });
});
