// The spelling store over a recorded bridge: what is sent, what is cached and what is ignored.
import { beforeEach, describe, expect, it } from "vitest";
import type { CommandArgs } from "../api/bridge";
import { installFakeBridge, type RecordedCall } from "../testing/fakeBridge";
import { createSpellingStore, spellingCacheLimit } from "./spellingStore";

const active = { dictionaries: [{ name: "en_US", active: true }], personal: [] };
let calls: RecordedCall[] = [];
let dictionaries = active;

/** Marks every word "teh" in the texts it is asked about. */
function answer(name: string, args: CommandArgs | undefined): unknown {
  if (name === "spell_status") return dictionaries;
  if (name === "spell_check") {
    return (args!.texts as string[]).map((text) => [...text.matchAll(/teh/g)].map((m) => [m.index, m.index + 3]));
  }
  if (name === "spell_add_word") return active;
  return null;
}

beforeEach(() => {
  dictionaries = active;
  calls = installFakeBridge(answer);
});
const checks = () => calls.filter((call) => call.name === "spell_check");

describe("spelling store", () => {
  it("sends only unseen texts, once each, and keeps Markdown and plain results apart", async () => {
    const store = createSpellingStore(true);
    expect(await store.check(["teh cat", "fine", "teh cat"], false)).toStrictEqual([[[0, 3]], [], [[0, 3]]]);
    await store.check(["teh cat", "teh dog"], false);
    await store.check(["teh cat"], true);
    expect(checks().map((call) => call.args)).toStrictEqual([
      { texts: ["teh cat", "fine"], markdown: false },
      { texts: ["teh dog"], markdown: false },
      { texts: ["teh cat"], markdown: true },
    ]);
  });

  it("empties the cache when new results would pass its limit", async () => {
    const store = createSpellingStore(true);
    const many = Array.from({ length: spellingCacheLimit }, (_, index) => `text ${index}`);
    await store.check(many, false);
    await store.check(["text 0"], false);
    expect(checks()).toHaveLength(1);
    await store.check(["one more"], false);
    await store.check(["text 0"], false);
    expect(checks().map((call) => (call.args!.texts as string[]).length)).toStrictEqual([spellingCacheLimit, 1, 1]);
  });

  it("drops an ignored word's ranges at once and re-checks after a new status", async () => {
    const store = createSpellingStore(true);
    await store.check(["teh x"], false);
    const before = store.generation.value;
    store.ignore("teh");
    expect(store.generation.value).toBe(before + 1);
    expect(await store.check(["teh x", "teh y"], false)).toStrictEqual([[], []]);
    await store.addWord("x");
    expect(store.generation.value).toBe(before + 2);
    await store.check(["teh x"], false);
    expect(checks().map((call) => call.args!.texts)).toStrictEqual([["teh x"], ["teh x", "teh y"], ["teh x"]]);
  });

  it.each([
    ["is not supported", false, active],
    ["has no active dictionary", true, { dictionaries: [{ name: "en_US", active: false }], personal: [] }],
  ])("marks nothing and sends no check when the page %s", async (_case, supported, status) => {
    dictionaries = status;
    const store = createSpellingStore(supported);
    expect(await store.check(["teh"], false)).toStrictEqual([[]]);
    expect(checks()).toStrictEqual([]);
  });
});
