import { afterEach, describe, expect, it } from "vitest";
import { messages } from "../i18n/messages";
import { checkpointAgeText } from "./checkpointAge";
import { shoppingListText, workWeekText } from "./prefills";

const now = new Date("2026-03-10T12:00:00Z");
const ago = (minutes: number) => new Date(now.getTime() - minutes * 60_000).toISOString().replace(/\.\d{3}Z$/, "Z");

describe("checkpointAgeText", () => {
  afterEach(() => void (messages.global.locale.value = "en"));

  it.each([
    [null, "No checkpoints yet"],
    ["not a time", "No checkpoints yet"],
    [ago(0.5), "last checkpoint just now"],
    [ago(1), "last checkpoint 1 minute ago"],
    [ago(59), "last checkpoint 59 minutes ago"],
    [ago(90), "last checkpoint 1 hour ago"],
    [ago(23 * 60 + 59), "last checkpoint 23 hours ago"],
    [ago(36 * 60), "last checkpoint 1 day ago"],
    [ago(50 * 60), "last checkpoint 2 days ago"],
    // The backend's own form, without a zone and with a blank: a UTC time.
    [ago(120).replace("T", " ").replace("Z", ""), "last checkpoint 2 hours ago"],
  ])("%j reads %j", (at, text) => {
    expect(checkpointAgeText(at, now)).toBe(text);
  });

  it("takes the Russian plural forms", async () => {
    messages.global.setLocaleMessage("ru", (await import("../i18n/locales/ru.json")).default);
    messages.global.locale.value = "ru";
    const cases: [number, string][] = [
      [1, "последняя контрольная точка 1 минуту назад"],
      [3, "последняя контрольная точка 3 минуты назад"],
      [11, "последняя контрольная точка 11 минут назад"],
      [21 * 60, "последняя контрольная точка 21 час назад"],
      [22 * 24 * 60, "последняя контрольная точка 22 дня назад"],
      [25 * 24 * 60, "последняя контрольная точка 25 дней назад"],
    ];
    for (const [minutes, text] of cases) expect(checkpointAgeText(ago(minutes), now)).toBe(text);
  });
});

describe("prefills", () => {
  const day = (text: string) => new Date(`${text}T00:00:00`);

  it("writes the shopping list with its running sum", () => {
    const lines = shoppingListText().split("\n");
    expect(lines).toHaveLength(11);
    expect(lines[0]).toBe("- ShoppingList =sum[0]");
    expect(lines[1]).toBe("  - [ ] Product1 +num[0]");
    expect(lines[10]).toBe("  - [ ] Product10 +num[0]");
  });

  it.each([
    ["2024-12-30", 1, "2024-12-30", "2025-01-05"],
    ["2021-01-03", 53, "2020-12-28", "2021-01-03"],
    ["2026-07-15", 29, "2026-07-13", "2026-07-19"],
  ])("writes the work week of %s: week %i, %s to %s", (picked, week, first, last) => {
    const lines = workWeekText(day(picked)).split("\n");
    expect(lines).toHaveLength(15);
    expect(lines[0]).toBe(`- Week ${week} =tsum[00:00]`);
    expect(lines[1]).toBe(`  - !when[${first}] =tsum[00:00]`);
    expect(lines[2]).toBe("    - +tnum[00:00] TASK");
    expect(lines[13]).toBe(`  - !when[${last}] =tsum[00:00]`);
    expect(lines.filter((line) => line === "    - +tnum[00:00] TASK")).toHaveLength(7);
  });
});
