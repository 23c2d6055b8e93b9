// The when form's rules: the end that follows a moved start, a typed length, quick picks, and
// the value the fields give.
import { mount } from "@vue/test-utils";
import { nextTick } from "vue";
import { afterEach, describe, expect, it } from "vitest";
import WhenFormPopover from "./WhenFormPopover.vue";
import { addEnd, currentLength, edit, openFields, pick, typeLength, whenValue, type WhenFields } from "./whenForm";

afterEach(() => document.body.replaceChildren());

const now = new Date(2026, 9, 19, 14, 30);
const window = (fields: Partial<WhenFields>): WhenFields => ({ precision: "window", date: "2026-10-19", time: "", endDate: "", endTime: "", remembered: null, ...fields });

describe("when form", () => {
  it("starts in Time at the current minute the first time, and from a stored value otherwise", () => {
    expect(whenValue(openFields("", now, "time"))).toBe("2026-10-19T14:30");
    expect(whenValue(openFields("", now, "day"))).toBe("2026-10-19T14:30");
    expect(openFields("2026-10-20T10:00-10:30", now, "time")).toMatchObject({ precision: "window", time: "10:00", endTime: "10:30", remembered: 30 });
    expect(openFields("nonsense", now, "window")).toMatchObject({ precision: "window", time: "14:30", endTime: "" });
  });

  it("keeps a window's length when the start, the day or now moves it", () => {
    let fields = typeLength(window({ time: "10:00" }), "90m");
    expect([fields.endTime, fields.remembered]).toStrictEqual(["11:30", 90]);
    fields = edit(fields, "time", "11:00");
    expect(fields.endTime).toBe("12:30");
    fields = pick(fields, "tomorrow", now);
    expect(whenValue(fields)).toBe("2026-10-20T11:00-12:30");
    fields = pick(fields, "now", now);
    expect(whenValue(fields)).toBe("2026-10-19T14:30-16:00");
  });

  it("spills a window past midnight onto an end date", () => {
    const fields = typeLength(window({ time: "22:00" }), "4h");
    expect(fields).toMatchObject({ endTime: "02:00", endDate: "2026-10-20" });
    expect(whenValue(fields)).toBe("2026-10-19T22:00-2026-10-20T02:00");
    expect(currentLength(fields)).toBe(240);
  });

  it("measures a window that ends at or before its start as the next day's, unless its end date says otherwise", () => {
    const rows: [Partial<WhenFields>, number | null][] = [
      [{ time: "09:00", endTime: "09:00" }, 1440],
      [{ time: "23:00", endTime: "01:00" }, 120],
      [{ time: "09:00", endTime: "08:00", endDate: "2026-10-19" }, null],
      [{ time: "09:00", endTime: "10:00", endDate: "2026-10-21" }, 2940],
      [{ time: "09:00" }, null],
    ];
    for (const [fields, length] of rows) expect(currentLength(window(fields)), JSON.stringify(fields)).toBe(length);
  });

  it("gives a value only when the fields make one", () => {
    const rows: [WhenFields, string | null][] = [
      [{ ...window({}), precision: "day" }, "2026-10-19"],
      [{ ...window({}), precision: "day", date: "" }, null],
      [{ ...window({}), precision: "time", time: "" }, null],
      [{ ...window({ time: "08:00" }), precision: "time", date: "" }, "08:00"],
      [addEnd(window({ time: "09:00", endTime: "10:00" })), "2026-10-19T09:00-"],
      [window({ time: "09:00", endTime: "10:00", endDate: "2026-10-19" }), "2026-10-19T09:00-10:00"],
    ];
    for (const [fields, value] of rows) expect(whenValue(fields), JSON.stringify(fields)).toBe(value);
  });

  it("leaves the fields alone for a length it cannot read", () => {
    const fields = window({ time: "10:00", endTime: "11:00", remembered: 60 });
    expect(typeLength(fields, "abc")).toBe(fields);
  });
});

describe("when form pop-up", () => {
  async function mountForm(initialValue: string) {
    const host = document.body.appendChild(document.createElement("div"));
    host.id = "tsl-popups";
    const wrapper = mount(WhenFormPopover, { props: { visible: true, anchorRect: null, initialValue }, attachTo: document.body });
    await nextTick();
    return wrapper;
  }

  it("shows the Ends on row for a window past midnight, and confirms its stored form", async () => {
    const wrapper = await mountForm("2026-10-19T22:00");
    const form = () => document.querySelector<HTMLElement>(".when-form")!;
    form().querySelector(".when-form__add-end")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    await nextTick();
    expect(form().querySelector(".when-form__end-date")).toBeNull();
    const length = form().querySelector<HTMLInputElement>(".when-form__length")!;
    length.dispatchEvent(new Event("focus"));
    length.value = "4h";
    length.dispatchEvent(new Event("input"));
    await nextTick();
    expect(form().querySelector<HTMLInputElement>(".when-form__end")!.value).toBe("02:00");
    expect(form().querySelector<HTMLInputElement>(".when-form__end-date")!.value).toBe("2026-10-20");
    form().querySelector(".when-form__confirm")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    expect(wrapper.emitted("confirm")).toStrictEqual([["2026-10-19T22:00-2026-10-20T02:00"]]);
    wrapper.unmount();
  });

  it("says open over an empty end until the end takes the focus, and shows a typed end", async () => {
    const wrapper = await mountForm("2026-10-19T09:00-");
    const end = () => document.querySelector<HTMLInputElement>(".when-form__end")!;
    const said = () => document.querySelector(".when-form__open-end")?.textContent ?? null;
    expect([said(), end().classList.contains("when-form__end--open")]).toStrictEqual(["open", true]);
    end().dispatchEvent(new Event("focus"));
    await nextTick();
    expect([said(), end().classList.contains("when-form__end--open")]).toStrictEqual([null, false]);
    end().value = "10:00";
    end().dispatchEvent(new Event("input"));
    end().dispatchEvent(new Event("blur"));
    await nextTick();
    expect([said(), end().value]).toStrictEqual([null, "10:00"]);
    wrapper.unmount();
  });
});
