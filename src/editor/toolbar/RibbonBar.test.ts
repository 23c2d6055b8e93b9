// The ribbon: its levels, the items that need a list item, and what stays open.
import { mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import { commandsKey } from "../../shell/commands";
import { recordingCommands } from "../../testing/commands";
import RibbonBar from "./RibbonBar.vue";

let wrapper: VueWrapper | null = null;
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.replaceChildren();
});

function mountRibbon(inList: boolean) {
  const commands = recordingCommands({ root: { editorTools: () => ({ rich: () => true }) as never } });
  wrapper = mount(RibbonBar, {
    attachTo: document.body,
    global: { provide: { [commandsKey as symbol]: commands.table } },
    props: { getInListItem: () => inList },
  });
  return commands.ran;
}

const press = async (selector: string) => wrapper!.find(selector).trigger("click");
const escape = async () => {
  document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
  await wrapper!.vm.$nextTick();
};
const isOpen = () => wrapper!.find(".ribbon__strip").exists();

describe("RibbonBar", () => {
  it.each([
    { inList: false, disabled: ["num", "tnum"], ran: [] },
    { inList: true, disabled: [], ran: [["pick-insert-item", ["num"]]] },
  ])("offers the count items only inside a list item (in a list: $inList)", async ({ inList, disabled, ran: expected }) => {
    const ran = mountRibbon(inList);
    await press(".ribbon-magic");
    await press(".ribbon__group--count");
    const items = wrapper!.findAll(".ribbon__item");
    expect(items.map((item) => item.attributes("data-item"))).toStrictEqual(["num", "tnum"]);
    expect(items.filter((item) => item.attributes("data-disabled") !== undefined).map((item) => item.attributes("data-item"))).toStrictEqual(disabled);
    if (!inList) expect(items[0]!.attributes("title")).toBe("Only inside a list item");
    else expect(items[0]!.attributes("title")).toBe("+num");
    await items[0]!.trigger("click");
    expect(ran).toStrictEqual(expected);
    // A pick closes the ribbon; a disabled item leaves it as it was.
    expect(isOpen()).toBe(!inList);
  });

  it("steps back from a level to the group row on Escape, and closes on the second", async () => {
    mountRibbon(false);
    await press(".ribbon-magic");
    await press(".ribbon__group--name");
    expect(wrapper!.find(".ribbon__sigil").text()).toBe("#");
    await escape();
    expect(wrapper!.find(".ribbon__group--name").exists()).toBe(true);
    await escape();
    expect(isOpen()).toBe(false);
  });

  it("stays open at the formatting level while formatting", async () => {
    const ran = mountRibbon(false);
    await press(".ribbon-magic");
    await press(".ribbon__format");
    await press(".ribbon__format--bold");
    await press(".ribbon__format--link");
    expect(ran).toStrictEqual([
      ["format-bold", []],
      ["format-link", []],
    ]);
    expect(wrapper!.find(".ribbon__format--italic").exists()).toBe(true);
  });

  it("closes on a press outside it", async () => {
    mountRibbon(false);
    await press(".ribbon-magic");
    document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    await wrapper!.vm.$nextTick();
    expect(isOpen()).toBe(false);
  });
});
