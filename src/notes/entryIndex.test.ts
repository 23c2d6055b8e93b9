import { describe, expect, it } from "vitest";
import { note, noteId } from "../testing/notes";
import { aliasInitials, collectRefEntries, findAliasDuplicates, findRefEntriesByAlias } from "./entryIndex";
import { ancestorIds, parentMap } from "./noteChains";

const card = (name: string, marker: string, ...fields: string[]) => ["***", `### ${name} #ref[${marker}]`, ...fields, "***"].join("\n\n");
// A field line as stored: the label's asterisks escaped, so they are no emphasis.
const field = (label: string, value: string) => `\\*\\*${label}:\\*\\* ${value}`;

// People under Work (under Home); Team holds a second "A.L." and a heading without rules.
const vault = [
  note("Home", null, 0),
  note("Work", "Home", 0),
  note("People", "Work", 0, {
    content: [
      "Intro",
      card("Ada Lovelace", "alias=A.L.|color=#ff0000", field("Outline", "Analyst"), field("Born", "1815"), field("Tags", "#tag[math]")),
      card("Charles Babbage", "alias=C.B."),
    ].join("\n\n"),
  }),
  note("Team", "Home", 1, { content: [card("Ada Byron", "alias=A.L."), "## Loose heading #ref[alias=L.H.]"].join("\n\n") }),
  note("Plain", null, 1, { content: "No cards, but #ref in words" }),
];

describe("the entry index", () => {
  it("collects every card in list and document order, with the breadcrumb from the root", () => {
    const entries = collectRefEntries(vault);
    expect(entries.map((e) => [e.name, e.alias, e.noteId])).toEqual([
      ["Ada Lovelace", "A.L.", noteId("People")],
      ["Charles Babbage", "C.B.", noteId("People")],
      ["Ada Byron", "A.L.", noteId("Team")],
    ]);
    expect(entries[0]).toMatchObject({
      color: "#ff0000",
      outline: "Analyst",
      tagsText: "#tag[math]",
      extraFields: [{ label: "Born", value: "1815" }],
      breadcrumb: ["Home", "Work", "People"],
    });
  });

  it("finds an alias exactly, and an ambiguous one gives every entry, the first in note order first", () => {
    const cases: [string, string[]][] = [
      ["A.L.", ["Ada Lovelace", "Ada Byron"]],
      ["C.B.", ["Charles Babbage"]],
      ["a.l.", []],
      [" A.L.", []],
      ["  ", []],
      // A heading without its rules is no card.
      ["L.H.", []],
    ];
    for (const [alias, names] of cases) expect(findRefEntriesByAlias(vault, alias).map((e) => e.name), alias).toEqual(names);
  });

  it("reads a list once for as long as it is the same list", () => {
    expect(collectRefEntries(vault)).toBe(collectRefEntries(vault));
    expect(collectRefEntries([...vault])).not.toBe(collectRefEntries(vault));
  });

  it("follows a new list: a changed note's cards, and a breadcrumb after an ancestor's rename", () => {
    const changed = (name: string, fields: Partial<(typeof vault)[number]>) =>
      vault.map((entry) => (entry.id === noteId(name) ? { ...entry, ...fields } : entry));
    collectRefEntries(vault);
    const team = collectRefEntries(changed("Team", { content: card("Ada King", "alias=A.K.") }));
    expect(team.map((e) => [e.name, e.alias])).toEqual([
      ["Ada Lovelace", "A.L."],
      ["Charles Babbage", "C.B."],
      ["Ada King", "A.K."],
    ]);
    // People's record is the same, its ancestor's title is not.
    expect(collectRefEntries(changed("Work", { title: "Job" }))[0]!.breadcrumb).toEqual(["Home", "Job", "People"]);
  });

  it("lists other headings using the alias, not the entry being edited", () => {
    const names = (alias: string, exclude: { noteId: string; alias: string }) =>
      findAliasDuplicates(vault, alias, exclude).map((h) => `${h.name} (${h.breadcrumb.join(" › ")})`);
    // Editing Ada Byron, opened with A.L.: only the other note's A.L.
    expect(names("A.L.", { noteId: noteId("Team"), alias: "A.L." })).toEqual(["Ada Lovelace (Home › Work › People)"]);
    // Charles Babbage renamed to A.L. in People: Ada Lovelace of the same note is listed too.
    expect(names("A.L.", { noteId: noteId("People"), alias: "C.B." })).toEqual([
      "Ada Lovelace (Home › Work › People)",
      "Ada Byron (Home › Team)",
    ]);
    // The scan sees a marked heading without the card's rules.
    expect(names("L.H.", { noteId: "", alias: "" })).toEqual(["Loose heading (Home › Team)"]);
    expect(names(" ", { noteId: "", alias: "" })).toEqual([]);
  });

  it("walks a looping or broken parent chain to its end without hanging", () => {
    const loop = [note("A", "C", 0), note("B", "A", 0), note("C", "B", 0), note("D", "Gone", 0)];
    const parents = parentMap(loop);
    expect(ancestorIds(noteId("A"), parents)).toEqual([noteId("C"), noteId("B")]);
    // A parent missing from the list still counts, and the breadcrumb shows it untitled.
    expect(ancestorIds(noteId("D"), parents)).toEqual([noteId("Gone")]);
    const orphan = [note("D", "Gone", 0, { content: card("X", "alias=X.") })];
    expect(collectRefEntries(orphan)[0]!.breadcrumb).toEqual(["(untitled)", "D"]);
  });

  it("suggests initials of the first and last word of a name", () => {
    const cases: [string, string][] = [
      ["Ada Byron King", "A.K."],
      ["  grace  ", "G."],
      ["élodie durand", "É.D."],
      ["", ""],
      ["   ", ""],
    ];
    for (const [name, alias] of cases) expect(aliasInitials(name), name).toBe(alias);
  });
});
