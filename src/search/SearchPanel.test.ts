import { afterEach, describe, expect, it } from "vitest";
import { enableAutoUnmount, mount } from "@vue/test-utils";
import SearchPanel from "./SearchPanel.vue";
import type { SearchStep } from "./searchNotes";

enableAutoUnmount(afterEach);

// The panel with its trail held as the root holds it: each update is given back as the new trail.
function panel(steps: SearchStep[] = []) {
  const wrapper = mount(SearchPanel, {
    props: { steps, expanded: true, "onUpdate:steps": (next: SearchStep[]) => void wrapper.setProps({ steps: next }) },
  });
  return wrapper;
}
const trail = (wrapper: ReturnType<typeof panel>) => wrapper.props("steps");

describe("the search trail", () => {
  it("adds a trimmed term in the current scope, then narrows by hits once a step exists", async () => {
    const wrapper = panel();
    await wrapper.get(".search-panel__input").setValue("  basil ");
    await wrapper.get(".search-panel__input").trigger("keydown", { key: "Enter" });
    await wrapper.get(".search-panel__input").setValue("   ");
    expect((wrapper.get(".search-panel__go").element as HTMLButtonElement).disabled).toBe(true);
    await wrapper.get(".search-panel__input").setValue("tomato");
    await wrapper.get(".search-panel__go").trigger("click");
    expect(trail(wrapper)).toStrictEqual([
      { kind: "term", scope: "full", term: "basil" },
      { kind: "term", scope: "hits", term: "tomato" },
    ]);
    expect(wrapper.findAll(".search-chip__label").map((chip) => chip.text())).toStrictEqual(["F:basil", "H:tomato"]);
  });

  it("removes a chip's step and every later one, and the clear button all", async () => {
    const steps: SearchStep[] = [
      { kind: "term", scope: "full", term: "a" },
      { kind: "recents", days: 7 },
      { kind: "conflicts" },
      { kind: "action_points_unchecked" },
    ];
    const wrapper = panel(steps);
    expect(wrapper.findAll(".search-chip__label").map((chip) => chip.text())).toStrictEqual(["F:a", "R7", "⚠", "✓"]);
    await wrapper.findAll(".search-chip__remove")[1].trigger("click");
    expect(trail(wrapper)).toStrictEqual([steps[0]]);
    await wrapper.get(".search-panel__clear").trigger("click");
    expect(trail(wrapper)).toStrictEqual([]);
  });

  it("keeps the day counters between 1 and 365 and adds the filters with them", async () => {
    const wrapper = panel();
    await wrapper.get(".search-panel__custom").trigger("click");
    const [minus] = wrapper.findAll(".search-panel__counter")[0].findAll("button");
    for (let i = 0; i < 10; i++) await minus.trigger("click");
    await wrapper.get(".search-panel__add-recents").trigger("click");
    await wrapper.get(".search-panel__custom").trigger("click");
    await wrapper.get(".search-panel__add-deadline").trigger("click");
    expect(trail(wrapper)).toStrictEqual([
      { kind: "recents", days: 1 },
      { kind: "deadline", mode: "upcoming", days: 7 },
    ]);
  });
});
