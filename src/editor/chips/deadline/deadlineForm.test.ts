import { mount } from "@vue/test-utils";
import { nextTick } from "vue";
import { afterEach, describe, expect, it } from "vitest";
import DeadlineFormPopover from "./DeadlineFormPopover.vue";
import { deadlineFields, deadlineValue, type DeadlinePick } from "./deadlineForm";

afterEach(() => document.body.replaceChildren());

describe("deadline form", () => {
  it("opens in the precision of the stored value and gives that precision's value back", () => {
    const rows: [string, DeadlinePick["precision"]][] = [
      ["", "none"], ["2027", "year"], ["2026-03", "month"], ["2026-03-04", "day"], ["2026-03-04T09:30", "time"], ["whenever", "none"],
    ];
    for (const [value, precision] of rows) {
      const fields = deadlineFields(value);
      expect(fields.precision, value).toBe(precision);
      expect(deadlineValue(fields), value).toBe(precision === "none" ? "" : value);
    }
    expect(deadlineValue({ ...deadlineFields("2026-03-04T09:30"), time: "" })).toBe("2026-03-04");
  });

  it("stores a year typed after switching from a month, and confirms nothing while empty", async () => {
    const host = document.body.appendChild(document.createElement("div"));
    host.id = "tsl-popups";
    const wrapper = mount(DeadlineFormPopover, { props: { visible: true, anchorRect: null, initialValue: "2026-03" }, attachTo: document.body });
    await nextTick();
    const form = () => document.querySelector<HTMLElement>(".deadline-form")!;
    const select = form().querySelector<HTMLSelectElement>(".deadline-form__precision")!;
    expect(select.value).toBe("month");
    expect(form().querySelector<HTMLInputElement>(".deadline-form__month")!.value).toBe("2026-03");
    select.value = "year";
    select.dispatchEvent(new Event("change"));
    await nextTick();
    const year = form().querySelector<HTMLInputElement>(".deadline-form__year")!;
    year.value = "2027";
    year.dispatchEvent(new Event("input"));
    await nextTick();
    form().querySelector(".deadline-form__confirm")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    select.value = "none";
    select.dispatchEvent(new Event("change"));
    await nextTick();
    form().querySelector(".deadline-form__confirm")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    expect(wrapper.emitted("confirm")).toStrictEqual([["2027"]]);
    wrapper.unmount();
  });
});
