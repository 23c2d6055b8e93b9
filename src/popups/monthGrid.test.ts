import { mount } from "@vue/test-utils";
import { afterEach, describe, expect, it, vi } from "vitest";
import { monthGrid } from "./monthGrid";
import WeekCalendarPopover from "./WeekCalendarPopover.vue";

afterEach(() => {
  vi.useRealTimers();
  document.body.replaceChildren();
});

describe("month grid", () => {
  it("shows six weeks from the Monday on or before the first, other months muted and today marked", () => {
    const rows = monthGrid(2026, 9, new Date(2026, 9, 19, 15, 0));
    expect(rows.map((row) => row.length)).toStrictEqual([7, 7, 7, 7, 7, 7]);
    expect([rows[0]![0]!.date, rows[5]![6]!.date]).toStrictEqual(["2026-09-28", "2026-11-08"]);
    expect(rows.flat().filter((day) => !day.muted).map((day) => day.day)).toStrictEqual(Array.from({ length: 31 }, (_, i) => i + 1));
    expect(rows.flat().filter((day) => day.today).map((day) => day.date)).toStrictEqual(["2026-10-19"]);
    // A month that starts on a Monday starts the grid on its first.
    expect(monthGrid(2026, 5, new Date(2026, 0, 1))[0]![0]!.date).toBe("2026-06-01");
  });

  it("steps months across the year and picks a day as its midnight in UTC", async () => {
    vi.useFakeTimers({ now: new Date(2026, 0, 15, 12, 0), toFake: ["Date"] });
    const host = document.body.appendChild(document.createElement("div"));
    host.id = "tsl-popups";
    const wrapper = mount(WeekCalendarPopover, { props: { x: 10, y: 10 }, attachTo: document.body });
    const press = async (selector: string) => {
      document.querySelector(selector)!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
      await wrapper.vm.$nextTick();
    };
    expect(document.querySelector(".week-calendar__title")!.textContent).toBe("January 2026");
    await press(".week-calendar__previous");
    expect(document.querySelector(".week-calendar__title")!.textContent).toBe("December 2025");
    expect([...document.querySelectorAll(".week-calendar__weekday")].map((e) => e.textContent)).toStrictEqual(["Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"]);
    await press('.week-calendar__day[data-date="2025-12-31"]');
    expect(wrapper.emitted("select")).toStrictEqual([[new Date(Date.UTC(2025, 11, 31))]]);
    wrapper.unmount();
  });
});
