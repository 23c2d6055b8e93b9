import { afterEach, describe, expect, it, vi } from "vitest";
import { foldedImageRanges, formatSize, formatTimestamp } from "./formatHelpers";

afterEach(() => vi.unstubAllEnvs());

describe("formatSize", () => {
  it("gives bytes below 1 KiB, then KiB and MiB with one decimal", () => {
    const cases: [number | null | undefined, string][] = [
      [undefined, "—"],
      [null, "—"],
      [0, "0 B"],
      [1023, "1023 B"],
      [1024, "1.0 KiB"],
      [1536, "1.5 KiB"],
      [1048575, "1024.0 KiB"],
      [1048576, "1.0 MiB"],
      [5242880, "5.0 MiB"],
      [5 * 1024 ** 4, "5242880.0 MiB"],
    ];
    for (const [bytes, text] of cases) expect(formatSize(bytes), String(bytes)).toBe(text);
  });
});

describe("formatTimestamp", () => {
  // Node reads TZ afresh whenever it is assigned, so both zones are seen in one run.
  for (const zone of ["UTC", "Europe/Berlin"]) {
    it(`reads a time without a zone as UTC and keeps one that names its zone, in ${zone}`, () => {
      vi.stubEnv("TZ", zone);
      const at = (iso: string) => new Date(iso);
      const cases: [string, Date][] = [
        ["2024-03-01 10:00:00", at("2024-03-01T10:00:00Z")],
        ["2024-03-01T10:00:00", at("2024-03-01T10:00:00Z")],
        ["2024-03-01T10:00:00Z", at("2024-03-01T10:00:00Z")],
        ["2024-07-01T10:00:00+02:00", at("2024-07-01T08:00:00Z")],
        ["2024-07-01T10:00:00-0500", at("2024-07-01T15:00:00Z")],
      ];
      for (const [text, date] of cases) {
        expect(formatTimestamp(text), text).toBe(date.toLocaleString());
        expect(formatTimestamp(text, "short"), text).toBe(
          date.toLocaleString(undefined, { dateStyle: "short", timeStyle: "short" }),
        );
      }
      // The zone took: 10:00 UTC on the first of March is 11:00 in Berlin, so a text read as a
      // local time would not match above.
      expect(at("2024-03-01T10:00:00Z").getHours()).toBe(zone === "UTC" ? 10 : 11);
      expect([formatTimestamp(""), formatTimestamp("not a time"), formatTimestamp("2024-13-45")]).toStrictEqual([
        "",
        "not a time",
        "2024-13-45",
      ]);
    });
  }
});

describe("foldedImageRanges", () => {
  it("covers each embedded image with a label of its type and decoded size", () => {
    const image = "data:image/png;base64," + "A".repeat(2048);
    const text = `before ![x](${image}) after ![y](data:image/svg+xml;base64,QUJD)`;
    const ranges = foldedImageRanges(text);
    expect(ranges.map((range) => text.slice(range.from, range.to))).toStrictEqual([image, "data:image/svg+xml;base64,QUJD"]);
    expect(ranges.map((range) => range.label)).toStrictEqual([
      "[folded image/png — 1.5 KiB — click to view raw]",
      "[folded image/svg+xml — 3 B — click to view raw]",
    ]);
  });
});
