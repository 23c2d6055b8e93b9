import { mount } from "@vue/test-utils";
import { describe, expect, it } from "vitest";
import ConvertChipsDialog from "./ConvertChipsDialog.vue";
import type { PlainDateFinding } from "./plainDates";

const finding = (from: number, text: string, value: string): PlainDateFinding => ({ from, to: from + 10, text, token: `!when[${value}]`, value, line: `On ${text}` });
const findings = [finding(4, "31.12.2025", "2025-12-31"), finding(30, "01.02.2026", "2026-02-01")];

describe("ConvertChipsDialog", () => {
  it("opens with every date ticked and converts the ticked ones; none ticked, nothing to convert", async () => {
    const wrapper = mount(ConvertChipsDialog, { props: { visible: true, findings } });
    expect(wrapper.get(".convert-chips__hint").text()).toBe("2 dates found. Each ticked one becomes a !when chip, so the calendar can see it.");
    const ticks = wrapper.findAll(".convert-chips__tick");
    await ticks[0]!.setValue(false);
    expect(wrapper.get(".convert-chips__convert").text()).toBe("Convert 1");
    await wrapper.get(".convert-chips__convert").trigger("click");
    expect(wrapper.emitted("confirm")).toStrictEqual([[[findings[1]]]]);
    await ticks[1]!.setValue(false);
    expect(wrapper.get(".convert-chips__convert").attributes("disabled")).toBeDefined();
  });

  it("says there is nothing to convert, and Escape or the backdrop cancels", async () => {
    const wrapper = mount(ConvertChipsDialog, { props: { visible: true, findings: [] } });
    expect(wrapper.get(".convert-chips__nothing").text()).toBe("Nothing to convert: no date written as DD.MM.YYYY in this note.");
    await wrapper.get(".convert-chips").trigger("keydown", { key: "Escape" });
    await wrapper.get(".convert-chips-overlay").trigger("click");
    expect(wrapper.emitted("cancel")).toHaveLength(2);
  });
});
