import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { readRelMention, writeRefMarker, writeRelMarker } from "./attrs";
import { textNodes } from "./cases/markdown";
import { cases } from "./cases/noteSyntaxCases";
import { type DeadlineValue, parseDeadline } from "./deadline";
import { readImageBlock, writeImageBlock } from "./image";
import { topLevelBlocks } from "./cases/markdown";
import { findMarkers, findStoredMarkers } from "./markers";
import { parseDuration, parseNumber } from "./numbers";
import { type PlanValue, parsePlan } from "./plan";
import { type SecretRef, readSecretFields } from "./secret";
import { type WhenValue, parseWhen } from "./when";
import {
  writeDeadlineMarker,
  writeDurationMarker,
  writeEntryMention,
  writeNumberMarker,
  writePlanMarker,
  writeSecretMarker,
  writeStatusMarker,
  writeTagMarker,
  writeWhenMarker,
} from "./write";

// The written text of one case's value, by the writer of its marker.
function written(marker: string, value: unknown): string {
  switch (marker) {
    case "#tag":
      return writeTagMarker(value as string);
    case "@ref":
      return writeEntryMention(value as string);
    case "@rel":
      return writeRelMarker(value as { id: string; title: string; heading: string });
    case "!status":
      return writeStatusMarker(value as string);
    case "!deadline":
      return writeDeadlineMarker(value as DeadlineValue);
    case "!when":
      return writeWhenMarker(value as WhenValue);
    case "+num":
    case "=sum":
      return writeNumberMarker(marker, value as number);
    case "+tnum":
    case "=tsum":
      return writeDurationMarker(marker, value as number);
    case "=plan":
      return writePlanMarker(value as PlanValue);
    case "@secret":
      return writeSecretMarker(value as SecretRef);
    default:
      throw new Error(`no writer for ${marker}`);
  }
}

describe("marker writers", () => {
  it("write every value in its stored form", () => {
    for (const c of cases.write) {
      const text = c.block === "image" ? writeImageBlock(c.value) : written(c.marker, c.value);
      expect(text, JSON.stringify(c.value)).toBe(c.text);
    }
  });

  it("write text that the rich editor reads back as the same marker", () => {
    for (const c of cases.write) {
      if (c.block === "image") {
        expect(readImageBlock(topLevelBlocks(c.text)[0]!), c.text).toEqual(c.value);
        continue;
      }
      const found = textNodes(`before ${c.text} after`).flatMap((t) => findMarkers(t));
      expect(found.map((m) => `${m.name}[${m.payload}]`), c.text).toEqual([c.text]);
    }
  });

  it("round trip every entry heading's attributes", () => {
    for (const c of cases.refWrite) expect(writeRefMarker(c.value)).toBe(c.text);
  });
});

// One marker found in a paragraph of text around it, as the rich editor would find it.
function readBack(text: string) {
  const found = textNodes(`x ${text} y`).flatMap((t) => findMarkers(t));
  expect(found).toHaveLength(1);
  return found[0]!;
}

// Payload text free of inline Markdown: emphasis, code, links, entities and GFM's autolinks
// ("www.", "://", "@" addresses) would split the marker's text node, and the chip would be lost.
const word = fc
  .stringMatching(/^[^\]\n\\`*_[<>&|!#@+=~\s]([^\]\n\\`*_[<>&|!~@:]{0,12}[^\]\n\\`*_[<>&|!#~@:\s])?$/)
  .filter((w) => !/www\./i.test(w));

describe("marker writers round trip random values", () => {
  it("numbers and totals, near the exponent ranges included", () => {
    const value = fc.oneof(
      fc.double({ noNaN: true, noDefaultInfinity: true }),
      fc.double({ min: 1e20, max: 1e22, noNaN: true }),
      fc.double({ min: 1e-8, max: 1e-6, noNaN: true }),
    );
    fc.assert(
      fc.property(value, fc.constantFrom("+num" as const, "=sum" as const), (x, name) => {
        const m = readBack(writeNumberMarker(name, x));
        expect(m.name).toBe(name);
        expect(parseNumber(m.payload)).toBe(x === 0 ? 0 : x);
      }),
      { numRuns: 2000 },
    );
  });

  it("durations", () => {
    fc.assert(
      fc.property(fc.integer({ min: 1, max: 10_000_000 }), fc.constantFrom("+tnum" as const, "=tsum" as const), (minutes, name) => {
        const m = readBack(writeDurationMarker(name, minutes));
        expect([m.name, parseDuration(m.payload)]).toEqual([name, minutes]);
      }),
    );
  });

  it("when values of every shape", () => {
    const date = fc.date({ min: new Date(1900, 0, 1), max: new Date(9999, 11, 31), noInvalidDate: true }).map((d) =>
      `${String(d.getFullYear()).padStart(4, "0")}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`,
    );
    const time = fc.tuple(fc.integer({ min: 0, max: 29 }), fc.integer({ min: 0, max: 59 })).map(
      ([h, m]) => `${String(h).padStart(2, "0")}:${String(m).padStart(2, "0")}`,
    );
    const shape = fc.oneof(
      date.map((d): WhenValue => ({ precision: "day", date: d, time: null, endDate: null, endTime: null, open: false })),
      fc.tuple(fc.option(date), time).map(([d, t]): WhenValue => ({ precision: "time", date: d, time: t, endDate: null, endTime: null, open: false })),
      fc.tuple(fc.option(date), time, time).map(([d, t, e]): WhenValue => ({ precision: "window", date: d, time: t, endDate: null, endTime: e, open: false })),
      fc.tuple(date, time, date, time).map(([d, t, ed, e]): WhenValue => ({ precision: "window", date: d, time: t, endDate: ed, endTime: e, open: false })),
      fc.tuple(fc.option(date), time).map(([d, t]): WhenValue => ({ precision: "window", date: d, time: t, endDate: null, endTime: null, open: true })),
    );
    fc.assert(
      fc.property(shape, (value) => {
        const m = readBack(writeWhenMarker(value));
        expect(parseWhen(m.payload)).toEqual(value);
      }),
    );
  });

  it("plans", () => {
    const number = fc.double({ min: -1e6, max: 1e6, noNaN: true }).map((x) => Number(x.toFixed(10)) || 0);
    const minutes = fc.integer({ min: 0, max: 100_000 });
    const bounds = fc.oneof(
      fc.tuple(fc.constant("number" as const), number, number),
      fc.tuple(fc.constant("duration" as const), minutes, minutes),
    );
    const plan = fc.tuple(fc.boolean(), bounds, fc.constantFrom("exact", "range", "atMost", "atLeast")).map(
      ([addedUp, [kind, a, b], form]): PlanValue => {
        const [low, high] = a <= b ? [a, b] : [b, a];
        if (form === "exact") return { addedUp, kind, low, high: low, range: false };
        if (form === "atMost") return { addedUp, kind, low: null, high, range: true };
        if (form === "atLeast") return { addedUp, kind, low, high: null, range: true };
        return { addedUp, kind, low, high, range: true };
      },
    );
    fc.assert(
      fc.property(plan, (value) => {
        const m = readBack(writePlanMarker(value));
        expect(parsePlan(m.payload)).toEqual(value);
      }),
    );
  });

  it("deadlines of the four precisions", () => {
    const deadline = fc
      .tuple(fc.constantFrom("year", "month", "day", "time"), fc.date({ min: new Date(1900, 0, 1), max: new Date(9999, 11, 31), noInvalidDate: true }))
      .map(([precision, d]): DeadlineValue => ({
        precision: precision as DeadlineValue["precision"],
        year: d.getFullYear(),
        month: precision === "year" ? 1 : d.getMonth() + 1,
        day: precision === "year" || precision === "month" ? 1 : d.getDate(),
        time: precision === "time" ? `${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}` : null,
      }));
    fc.assert(
      fc.property(deadline, (value) => {
        expect(parseDeadline(readBack(writeDeadlineMarker(value)).payload)).toEqual(value);
      }),
    );
  });

  it("secrets, whatever their values hold", () => {
    const value = fc.string({ unit: "binary", minLength: 1, maxLength: 20 });
    fc.assert(
      fc.property(value, value, value, fc.constantFrom("password", "login"), (provider, vault, entry, field) => {
        // Read from the stored text: every character Markdown could take ("*", "_", "~") is encoded.
        const text = writeSecretMarker({ provider, vault, entry, field });
        const found = findStoredMarkers(`x ${text} y`);
        expect(found.map((m) => m.name)).toEqual(["@secret"]);
        expect(readSecretFields(found[0]!.payload)).toEqual({ provider, vault, entry, field });
      }),
    );
  });

  it("tags, mentions and relations", () => {
    const id = fc.stringMatching(/^[0-9a-f]{32}$/);
    fc.assert(
      fc.property(word, id, word, (name, noteId, title) => {
        expect(readBack(writeTagMarker(name)).payload).toBe(name);
        expect(readBack(writeEntryMention(name)).payload).toBe(name);
        expect(readRelMention(readBack(writeRelMarker({ id: noteId, title, heading: name })).payload)).toEqual({
          id: noteId,
          title: title.trim(),
          heading: name.replace(/\s+/g, " ").trim(),
        });
      }),
    );
  });

  it("statuses", () => {
    fc.assert(
      fc.property(word, (key) => {
        expect(readBack(writeStatusMarker(key)).payload).toBe(key);
      }),
    );
  });
});
