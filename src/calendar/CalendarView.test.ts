import { enableAutoUnmount, flushPromises, mount } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { note, noteId } from "../testing/notes";
import CalendarView from "./CalendarView.vue";
import { CALENDAR_STATE_KEY } from "./viewState";

enableAutoUnmount(afterEach);
beforeEach(() => {
  localStorage.clear();
  document.body.replaceChildren();
  document.body.appendChild(document.createElement("div")).id = "tsl-popups";
});

const tags = [
  { id: "t1", name: "Acme", color: "#a6e3a1", created_at: "2026-01-01" },
  { id: "t2", name: "private", color: "#cdd6f4", created_at: "2026-01-01" },
];
const day = "2026-10-19";
const log = [
  "# Log",
  `- !when[${day}] =tsum[00:00]`,
  "  - Client call #tag[Acme] !when[10:00-11:00]",
  "  - Doctor #tag[Acme] #tag[private] !when[12:00-12:30]",
  "  - a +tnum[01:00]",
  "  - b +tnum[00:20]",
  "  - c +tnum[00:05]",
  `- [ ] Renew !when[${day}T15:00]`,
].join("\n");

function calendar(stored: object, props: Partial<{ dayOnly: boolean; selectedNoteId: string | null }> = {}) {
  localStorage.setItem(CALENDAR_STATE_KEY, JSON.stringify(stored));
  const notes = [note("Log", null, 0, { content: log }), note("Elsewhere", null, 1, { content: `x\n- Lunch !when[${day}T13:00-14:00]` })];
  return mount(CalendarView, {
    attachTo: document.body,
    props: { notes, selectedNoteId: null, selectedNoteTitle: "Log", dayOnly: false, workdayStart: "09:00", workdayEnd: "18:00", tags, ...props },
  });
}
const blockTitles = (wrapper: ReturnType<typeof calendar>) => wrapper.findAll(".cal-block .cal-block-title").map((b) => b.text());

describe("CalendarView", () => {
  it("reads the stored filter by tag id, hides excluded entries and stores the filter by id again", async () => {
    const wrapper = calendar({ scope: "day", anchor: day, tags: { include: ["t1"], exclude: ["t2"], mode: "any" } });
    await flushPromises();
    expect(blockTitles(wrapper)).toStrictEqual(["Client call #Acme"]);
    expect(wrapper.get(".cal-period").text()).toBe("#Acme, not #private · 19.10.2026 · 01:00");
    await wrapper.get(".cal-scope:nth-child(2)").trigger("click");
    const stored = localStorage.getItem(CALENDAR_STATE_KEY)!;
    expect(JSON.parse(stored)).toMatchObject({ scope: "week", anchor: day, tags: { include: ["t1"], exclude: ["t2"], mode: "any" } });
    expect(stored).not.toMatch(/Acme|private/);
  });

  it("hides kinds by their toggles, and other notes in branch mode", async () => {
    const wrapper = calendar({ scope: "day", anchor: day, toggles: { tasks: false }, branch: "branch" }, { selectedNoteId: noteId("Log") });
    await flushPromises();
    expect(blockTitles(wrapper)).toStrictEqual(["Client call #Acme", "Doctor #Acme #private"]);
    // With no note selected the whole vault shows, while the stored mode stays the branch.
    await wrapper.setProps({ selectedNoteId: null });
    expect(blockTitles(wrapper)).toContain("Lunch");
    await wrapper.get(".cal-toggle-tasks").trigger("click");
    expect(JSON.parse(localStorage.getItem(CALENDAR_STATE_KEY)!)).toMatchObject({ branch: "branch", toggles: { tasks: true } });
    await wrapper.setProps({ selectedNoteId: noteId("Log") });
    expect(blockTitles(wrapper)).not.toContain("Lunch");
    await wrapper.get(".cal-branch").trigger("click");
    expect(blockTitles(wrapper)).toStrictEqual(["Client call #Acme", "Doctor #Acme #private", "\u2610 Renew", "Lunch"]);
    expect(wrapper.get(".cal-branch").text()).toBe("Whole vault");
  });

  it("places all of a day's unplaced entries after its last block in one batch", async () => {
    const wrapper = calendar({ scope: "day", anchor: day });
    await flushPromises();
    await wrapper.get(".cal-place-all").trigger("click");
    const [[edits]] = wrapper.emitted("edit-many") as [[{ item: { title: string }; edit: object }[]]];
    expect(edits.map(({ item, edit }) => [item.title, edit])).toStrictEqual([
      ["a", { kind: "place", date: day, startMin: 900, endMin: 960 }],
      ["b", { kind: "place", date: day, startMin: 960, endMin: 980 }],
      ["c", { kind: "place", date: day, startMin: 980, endMin: 995 }],
    ]);
  });

  it("shows one day in the focused layout and closes on Escape", async () => {
    const wrapper = calendar({ scope: "month", anchor: day }, { dayOnly: true });
    await flushPromises();
    expect([wrapper.find(".cal-scopes").exists(), wrapper.findAll(".cal-head").length]).toStrictEqual([false, 1]);
    await wrapper.get(".calendar-view").trigger("keydown", { key: "Escape" });
    expect(wrapper.emitted("close")).toHaveLength(1);
  });
});
