// Plans in the rich editor: which payloads become chips, the verdict each chip shows, the
// roll-up of added-up plans through a list, the form's plug-in and what the form reads.
import { nextTick } from "vue";
import { mount } from "@vue/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import type { HeadlessEditor } from "../../../testing/headlessEditor";
import { useHeadlessEditors } from "../../../testing/headlessEditors";
import PlanFormPopover from "./PlanFormPopover.vue";

const editorOver = useHeadlessEditors();
afterEach(() => document.body.replaceChildren());

/** Types one character at the end of the line holding `text`, then deletes it: an edit there. */
function touch(editor: HeadlessEditor, text: string) {
  editor.cursorAfter(text);
  editor.type("x");
  const { from } = editor.view.state.selection;
  editor.view.dispatch(editor.view.state.tr.delete(from - 1, from));
}

const chips = (editor: HeadlessEditor) =>
  [...editor.view.dom.querySelectorAll<HTMLElement>(".tsl-plan-chip")].map((chip) => [chip.textContent, chip.dataset.state]);

const week38 = [
  "* Week 38 =tsum[00:00] =plan[=]",
  "  * Monday =tsum[00:00] =plan[07:00..08:00]",
  "    * Review +tnum[04:10]",
  "    * Calls +tnum[03:00]",
  "  * Tuesday =tsum[00:00] =plan[07:30]",
  "    * Build +tnum[09:00]",
  "",
].join("\n");

describe("plan chips", () => {
  it("roll the week's plan up from its days and compare every line with its total", async () => {
    const editor = await editorOver(week38);
    touch(editor, "Calls ");
    touch(editor, "Build ");
    expect(editor.markdown()).toBe(
      week38
        .replace("Week 38 =tsum[00:00] =plan[=]", "Week 38 =tsum[16:10] =plan[=14:30..15:30]")
        .replace("Monday =tsum[00:00]", "Monday =tsum[07:10]")
        .replace("Tuesday =tsum[00:00]", "Tuesday =tsum[09:00]"),
    );
    expect(chips(editor)).toStrictEqual([
      ["◎+0:40", "over"],
      ["◎✓", "on"],
      ["◎+1:30", "over"],
    ]);
    const week = editor.view.dom.querySelector<HTMLElement>(".tsl-plan-chip")!;
    expect(week.title).toBe("Plan =14:30\u201315:30 · actual 16:10 · 0:40 over plan\nClick to see or change the plan");
  });

  it.each([
    ["* Groceries =sum[61] =plan[..50]", [["◎+11", "over"]]],
    ["* Ten =sum[10] +num[3] =plan[5..9]", [["◎+1", "over"]]],
    ["* Zero +num[0] =plan[40..]", [["◎≥ 40", "quiet"]]],
    ["* At bound +num[40] =plan[40..]", [["◎✓", "on"]]],
    ["* Nothing =plan[7:30] =plan[=]", [["◎=", "quiet"]]],
    ["plain =plan[] =plan[abc] =plan[=]", [["◎=", "quiet"]]],
  ])("shows %j as its verdict", async (stored, shown) => {
    expect(chips(await editorOver(stored))).toStrictEqual(shown);
  });

  it.each([
    ["* T =plan[=]\n  * a =plan[..50]\n  * b =plan[30]\n", "=..80"],
    ["* T =plan[=]\n  * a =plan[..50]\n  * b =plan[40..]\n", "="],
    ["* T +num[1] =plan[=]\n  * a =plan[07:00]\n  * b =plan[5]\n", "=5"],
    ["* T =plan[=]\n  * a =plan[07:00]\n    * deep =plan[01:00]\n  * b =plan[=]\n", "=08:00"],
  ])("adds up the fixed plans below: %j", async (stored, rolled) => {
    const editor = await editorOver(stored);
    touch(editor, "a ");
    expect(editor.markdown().split("\n")[0]).toBe(stored.split("\n")[0]!.replace("=plan[=]", `=plan[${rolled}]`));
  });

  it("reads the hover text of a quiet plan by what the line measures", async () => {
    const editor = await editorOver("* a +num[3] =plan[07:30]\n* b =plan[5]");
    const titles = [...editor.view.dom.querySelectorAll<HTMLElement>(".tsl-plan-chip")].map((chip) => chip.title.split("\n")[0]);
    expect(titles).toStrictEqual(["Plan 7:30 · nothing on this line to compare with yet", "Plan 5 · nothing on this line to compare with yet"]);
  });
});

describe("plan form plug-in", () => {
  it("opens on the trigger in a list item with a placeholder, and Escape removes the trigger", async () => {
    const editor = await editorOver("* Day end +tnum[01:00]");
    editor.cursorAfter("end");
    editor.type(" =plan ");
    const { plans } = editor.syntax;
    expect(plans.state).toMatchObject({ active: true, mode: "create", initialText: "" });
    expect(plans.state.context?.lineKind).toBe("dur");
    expect(editor.view.dom.querySelector(".tsl-plan-chip--placeholder")).not.toBeNull();
    expect(editor.press("Escape")).toBe(true);
    expect(editor.markdown()).toBe("* Day end  +tnum[01:00]\n");
    expect(plans.state.active).toBe(false);
  });

  it("commits a new chip in place of the trigger, and saves an edited one", async () => {
    const editor = await editorOver("* Day +tnum[08:00]");
    editor.cursorAfter("Day");
    editor.type(" =plan ");
    editor.syntax.plans.form.commit(editor.view, "07:30");
    expect(editor.markdown()).toBe("* Day =plan[07:30] +tnum[08:00]\n");
    editor.view.dom.querySelector<HTMLElement>(".tsl-plan-chip")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    expect(editor.syntax.plans.state).toMatchObject({ active: true, mode: "edit", initialText: "07:30" });
    editor.syntax.plans.form.commit(editor.view, "08:00");
    expect(editor.markdown()).toBe("* Day =plan[08:00] +tnum[08:00]\n");
  });

  it("types the trigger as text outside a list item, and the menu offers nothing there", async () => {
    const editor = await editorOver("x");
    editor.cursorAfter("x");
    editor.type(" =plan ");
    editor.syntax.menuActions.plan!(editor.view);
    expect(editor.syntax.plans.state.active).toBe(false);
    expect(editor.markdown()).toBe("x =plan \n");
  });
});

describe("plan form", () => {
  async function formOver(stored: string, after: string, edit: boolean) {
    const popups = document.body.appendChild(document.createElement("div"));
    popups.id = "tsl-popups";
    const editor = await editorOver(stored);
    if (edit) editor.view.dom.querySelector<HTMLElement>(".tsl-plan-chip")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    else {
      editor.cursorAfter(after);
      editor.type(" =plan ");
    }
    const wrapper = mount(PlanFormPopover, { props: { state: editor.syntax.plans.state }, attachTo: document.body });
    await nextTick();
    return { editor, wrapper, form: () => document.querySelector<HTMLElement>(".plan-form")! };
  }
  const typeIn = async (form: HTMLElement, text: string) => {
    const input = form.querySelector<HTMLInputElement>(".plan-form-input")!;
    input.value = text;
    input.dispatchEvent(new Event("input"));
    await nextTick();
  };

  it("shows the errors of what is typed and commits the stored form", async () => {
    const { form, wrapper } = await formOver("* Week =tsum[02:00]", "Week", false);
    const cases: [string, string | null, boolean][] = [
      ["8:00..7:00", "The first value can't be bigger than the second.", true],
      ["1...2", "Type a value, a range with .., or =.", true],
      ["50", "This line measures time. Type hours and minutes, like 7:30.", true],
      ["7:30", null, false],
    ];
    for (const [typed, error, disabled] of cases) {
      await typeIn(form(), typed);
      expect(form().querySelector(".plan-form-error")?.textContent ?? null, typed).toBe(error);
      expect(form().querySelector<HTMLButtonElement>(".plan-form-confirm")!.disabled, typed).toBe(disabled);
    }
    expect(form().querySelector(".plan-form-confirm")!.textContent!.trim()).toBe("Add plan");
    form().querySelector(".plan-form-confirm")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    expect(wrapper.emitted("confirm")).toStrictEqual([["07:30"]]);
  });

  it("describes an edited plan that is over its limit, with the gap in percent", async () => {
    const { form } = await formOver("* Groceries =sum[61] =plan[..50]", "", true);
    expect(form().querySelector(".plan-form-verdict")!.textContent!.replace(/\s+/g, " ").trim()).toBe("+11 over the limit");
    expect(form().textContent).toContain("22% over");
    expect(form().textContent).toContain("the =sum on this line");
    expect(form().querySelector(".plan-form-confirm")!.textContent!.trim()).toBe("Save");
    expect(form().querySelector(".plan-form-bar")).not.toBeNull();
  });
});
