import { describe, expect, it } from "vitest";
import { parseDuration } from "../syntax";
import { note } from "../testing/notes";
import { collectCalendarItems } from "./collectItems";
import { dayTotals } from "./dayPlanning";
import { recomputeTextTotals } from "./textTotals";

describe("recomputeTextTotals", () => {
  it("sets each list total to the deeper list lines below it", () => {
    const cases: [string, string][] = [
      ["- Day =tsum[00:00]\n  - a +tnum[00:30]\n  - b !when[09:00-10:15]\n- c +tnum[01:00]", "- Day =tsum[01:45]"],
      ["- Day =tsum\\[09:59] =tsum[00:01]\n\t- a +tnum[00:30] +tnum[00:10] !when[09:00-10:00]\n\n    - b !when[09:00-]", "- Day =tsum[00:40] =tsum[00:40]"],
      ["- Day =tsum[05:00]\nnot indented +tnum[01:00]\n  - after +tnum[01:00]", "- Day =tsum[00:00]"],
      ["- Day =tsum[00:00]\n  ```\n  - fenced +tnum[01:00]\n  ```\n  - real !when[22:00-01:00]", "- Day =tsum[03:00]"],
      ["- Day =tsum[00:00]\n  - Group =tsum[00:00]\n    - a +tnum[00:20]\n  - b +tnum[00:05]", "- Day =tsum[00:25]"],
    ];
    for (const [text, first] of cases) expect(recomputeTextTotals(text).split("\n")[0], text).toBe(first);
  });

  it("leaves paragraphs and fenced lines alone", () => {
    const text = "Total =tsum[09:00]\n  - a +tnum[00:30]\n```\n- fenced =tsum[09:00]\n  - b +tnum[00:30]\n```";
    expect(recomputeTextTotals(text)).toBe(text);
  });

  it("agrees with the calendar's day total for the same log", () => {
    const log = [
      "# Log",
      "- !when[2026-10-19] =tsum[00:00]",
      "  - Fix the rounding !when[10:02-11:40]",
      "  - Call +tnum[00:45]",
      "  - Client @kelto[Acme] !when[13:00-14:30] +tnum[01:00]",
      "  - [ ] Review !when[15:00-15:20]",
      "  - Late !when[23:30-00:30]",
      "  - Started !when[16:00-]",
    ].join("\n");
    const text = recomputeTextTotals(log);
    const written = parseDuration(/=tsum\[([^\]]+)\]/.exec(text)![1]!);
    const { items } = collectCalendarItems([note("Log", null, 0, { content: text })], new Date(2026, 9, 19), new Map());
    expect(written).toBe(dayTotals(items.filter((i) => i.date === "2026-10-19")).total);
    expect(written).toBe(98 + 45 + 60 + 20 + 60);
  });
});
