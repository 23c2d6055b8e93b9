// Markdown no one here wrote comes back from the rich view as it was read: the CommonMark
// examples and the README files of the packages the application is built with, each opened, a
// word typed after its last character, and the stored text rendered beside the original.
import { beforeAll, describe, expect, it, vi } from "vitest";
import { commonmarkExamples, judge, outcomes, roundTrip, type CorpusNote, type RoundTripOutcome } from "../../testing/roundTrip";
import commonmarkText from "./fixtures/markdown/commonmark.txt?raw";

const docs: CorpusNote[] = Object.entries(
  import.meta.glob<string>("./fixtures/markdown/docs/*.md", { query: "?raw", import: "default", eager: true }),
).map(([path, markdown]) => ({ name: path.replace(/^.*\//, ""), markdown }));
const examples = commonmarkExamples(commonmarkText);

async function judged(notes: CorpusNote[]) {
  const verdicts = new Map<string, RoundTripOutcome>();
  for (const note of notes) verdicts.set(note.name, judge(note.markdown, await roundTrip(note.markdown)));
  return verdicts;
}
const tally = (verdicts: Map<string, RoundTripOutcome>) =>
  Object.fromEntries(outcomes.map((outcome) => [outcome, [...verdicts.values()].filter((v) => v === outcome).length]));
const named = (verdicts: Map<string, RoundTripOutcome>, kept: RoundTripOutcome[]) =>
  [...verdicts].filter(([, verdict]) => !kept.includes(verdict)).map(([name, verdict]) => `${name}: ${verdict}`);

beforeAll(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("the round trip corpus", () => {
  it("reads every CommonMark example", () => {
    expect(examples).toHaveLength(652);
    expect(docs.length).toBeGreaterThan(30);
  });

  it("measures", async () => {
    const a = await judged(examples);
    const b = await judged(docs);
    console.log(JSON.stringify({ commonmark: tally(a), docs: tally(b) }));
    console.log(named(b, ["exact", "same meaning"]).join("\n"));
    console.log(named(a, ["exact", "same meaning"]).join("\n"));
  }, 300_000);
});
