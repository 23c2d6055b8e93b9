// Markdown no one here wrote comes back from the rich view as it was read: the CommonMark
// examples and the README files of the packages the application is built with, each opened, a
// word typed after its last character, and the stored text rendered beside the original.
import { beforeAll, describe, expect, it, vi } from "vitest";
import { commonmarkExamples, judge, roundTrip, type CorpusNote, type RoundTripOutcome } from "../../testing/roundTrip";
import commonmarkText from "./fixtures/markdown/commonmark.txt?raw";

const docs: CorpusNote[] = Object.entries(
  import.meta.glob<string>("./fixtures/markdown/docs/*.md", { query: "?raw", import: "default", eager: true }),
).map(([path, markdown]) => ({ name: path.replace(/^.*\//, ""), markdown }));
const examples = commonmarkExamples(commonmarkText);

const kept: readonly RoundTripOutcome[] = ["exact", "same meaning"];

// The examples the editor's document cannot hold as written, each with why.
const decodedReference = "a character reference is read as its character and written as it; the check of words splits the reference's word where the character stands";
const nestedEmphasis = "emphasis of one kind nested in itself or crossing strong text, which the document holds as flat marks";
const plainAlt = "an image's description is plain text: the marks, links and images written in it are gone";
const notHeld: Record<number, string> = {
  25: "the check of words takes only letters for a reference's name, so &frac34; leaves the word frac34 behind",
  32: decodedReference,
  33: decodedReference,
  34: decodedReference,
  503: decodedReference,
  239: "an empty quote holds an empty paragraph, written as the <br /> line that keeps an empty line",
  240: "an empty quote holds an empty paragraph, written as the <br /> line that keeps an empty line",
  369: nestedEmphasis,
  373: nestedEmphasis,
  389: nestedEmphasis,
  407: nestedEmphasis,
  408: nestedEmphasis,
  409: nestedEmphasis,
  417: nestedEmphasis,
  418: nestedEmphasis,
  419: nestedEmphasis,
  425: nestedEmphasis,
  426: nestedEmphasis,
  427: nestedEmphasis,
  430: nestedEmphasis,
  432: nestedEmphasis,
  461: nestedEmphasis,
  463: nestedEmphasis,
  464: nestedEmphasis,
  465: nestedEmphasis,
  466: nestedEmphasis,
  468: nestedEmphasis,
  484: "a link is a mark on its words: one without words is written with its address as its words",
  487: "a link is a mark on its words: one without words and address is nothing",
  520: plainAlt,
  574: plainAlt,
  575: plainAlt,
  581: "an image alone in its paragraph without a description is an image block, written with its layout as its description",
  606: "GFM reads the address inside the escaped angle brackets as a link, written as an autolink inside them; the renderer here does not",
};

beforeAll(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});

async function changed(notes: CorpusNote[]): Promise<string[]> {
  const found: string[] = [];
  for (const note of notes) {
    const verdict = judge(note.markdown, await roundTrip(note.markdown));
    if (!kept.includes(verdict)) found.push(`${note.name}: ${verdict}`);
  }
  return found;
}

describe("the round trip corpus", () => {
  it("holds every CommonMark example and the README files", () => {
    expect(examples).toHaveLength(652);
    expect(examples[0]!.markdown).toBe("\tfoo\tbaz\t\tbim\n");
    expect(docs.length).toBeGreaterThanOrEqual(30);
  });

  it("keeps what every README says, none locked", async () => {
    expect(await changed(docs)).toStrictEqual([]);
  }, 60_000);

  it("keeps what every CommonMark example says, but for those the document cannot hold", async () => {
    const numbered = examples.map((example, index) => ({ ...example, name: String(index + 1) }));
    const unexpected = (await changed(numbered)).filter((found) => !(Number.parseInt(found, 10) in notHeld));
    expect(unexpected).toStrictEqual([]);
  }, 60_000);
});
