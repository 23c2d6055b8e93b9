import { describe, expect, it } from "vitest";
import { cases } from "./cases/noteSyntaxCases";
import { MENU_FILTER_CHARACTER, PICKER_FILTER_CHARACTER, TYPED_TRIGGERS, matchTypedTrigger } from "./triggers";

describe("typed triggers", () => {
  it("fire only where the trigger table says", () => {
    for (const c of cases.triggers) {
      expect(matchTypedTrigger(c.context)?.trigger.text ?? null, JSON.stringify(c.context)).toBe(c.trigger);
    }
  });

  it("give the start of the text that a commit replaces", () => {
    expect(matchTypedTrigger({ before: "buy #tag ", textAfter: true, inCodeBlock: false, inListItem: false, topLevelParagraph: true })?.from).toBe(4);
  });

  it("say by their symbol what kind of thing they add", () => {
    const symbols = new Set(TYPED_TRIGGERS.map((t) => t.text[0]));
    expect([...symbols].sort()).toEqual(["!", "#", "+", ":", "=", "@"]);
    expect(TYPED_TRIGGERS.filter((t) => t.inserts).map((t) => t.inserts)).toEqual(["+num[0]", "=sum[0]", "+tnum[00:00]", "=tsum[00:00]"]);
  });

  it("keep pickers and the menu open only for their filter characters", () => {
    expect(["a", "Z", "0", "_", "-", " "].every((c) => PICKER_FILTER_CHARACTER.test(c))).toBe(true);
    expect(["é", "[", "."].some((c) => PICKER_FILTER_CHARACTER.test(c))).toBe(false);
    expect([MENU_FILTER_CHARACTER.test("d"), MENU_FILTER_CHARACTER.test(" ")]).toEqual([true, false]);
  });
});
