// The filter form as the user meets it: clicks include, shift-clicks exclude, each press hands
// out a copy of the whole filter at once, and the form starts from the branch's filter each time.
import { mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { nextTick, reactive } from "vue";
import FilterPopover from "./FilterPopover.vue";
import { emptyFilter, type Filter } from "./filterRows";

let wrapper: VueWrapper | null = null;
beforeEach(() => {
  document.body.appendChild(document.createElement("div")).id = "tsl-popups";
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.replaceChildren();
});

async function form(current: Partial<Filter> = {}) {
  // The editor hands its filter over as reactive state, as the group's form record holds it.
  const props = reactive({
    visible: true,
    anchorRect: { left: 10, top: 10, right: 10, bottom: 24 },
    branchLabel: "Groceries",
    availableTags: [
      { name: "A", count: 2 },
      { name: "B", count: 1 },
    ],
    current: { ...emptyFilter(), ...current },
  });
  wrapper = mount(FilterPopover, { attachTo: document.body, props });
  await nextTick();
  return wrapper;
}

const pressTag = async (name: string, shiftKey = false) => {
  const button = [...document.querySelectorAll<HTMLElement>(".filter-tag")].find((tag) => tag.textContent!.startsWith(name))!;
  button.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true, shiftKey }));
  await nextTick();
};
const states = () => [...document.querySelectorAll<HTMLElement>(".filter-tag")].map((tag) => tag.dataset.state);

describe("the filter form", () => {
  it.each([
    { name: "clicks cycle neutral, included, neutral", presses: [["A"], ["A"]], tags: [["A"], []], not: [[], []] },
    { name: "shift-clicks cycle neutral, excluded, neutral", presses: [["A", true], ["A", true]], tags: [[], []], not: [["A"], []] },
    { name: "a click includes an excluded tag, a shift-click excludes an included one", presses: [["A", true], ["A"], ["A", true]], tags: [[], ["A"], []], not: [["A"], [], ["A"]] },
  ])("$name", async ({ presses, tags, not }) => {
    const popover = await form();
    for (const [name, shift] of presses as [string, boolean?][]) await pressTag(name, shift);
    const changes = popover.emitted("change")!.map(([filter]) => filter as Filter);
    expect(changes.map((filter) => filter.tags)).toStrictEqual(tags);
    expect(changes.map((filter) => filter.not)).toStrictEqual(not);
  });

  it("hands out the whole filter with every option and keystroke, starting from the branch's filter", async () => {
    const popover = await form({ tags: ["B"] });
    expect(document.querySelector(".branch-filter__title")!.textContent).toBe("Show rows in Groceries that…");
    expect(states()).toStrictEqual(["neutral", "on"]);
    document.querySelector<HTMLElement>('[data-value="all"]')!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    const text = document.querySelector<HTMLInputElement>(".branch-filter__text")!;
    text.value = "jam";
    text.dispatchEvent(new Event("input"));
    expect(popover.emitted("change")!.at(-1)).toStrictEqual([{ tags: ["B"], not: [], match: "all", boxes: "all", text: "jam" }]);
    document.querySelector<HTMLElement>(".branch-filter__clear")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    expect(popover.emitted("clear")).toHaveLength(1);
  });
});
