import { afterEach, describe, expect, it } from "vitest";
import { mount, type VueWrapper } from "@vue/test-utils";
import { messages } from "../i18n/messages";
import HelpPanel from "./HelpPanel.vue";

const panel = (props: Record<string, unknown> = {}) => mount(HelpPanel, { props, attachTo: document.body });

const openNames = (wrapper: VueWrapper, selector: string) =>
  wrapper.findAll(`${selector}[open] > summary`).map((summary) => summary.text());
const shownTopics = (wrapper: VueWrapper) => wrapper.findAll(".help-topic > summary").map((summary) => summary.text());

async function openTopic(wrapper: VueWrapper, category: string, topic: string): Promise<void> {
  const categorySummary = wrapper.findAll(".help-category > summary").find((s) => s.text() === category)!;
  if (!categorySummary.element.parentElement!.hasAttribute("open")) await categorySummary.trigger("click");
  await wrapper.findAll(".help-topic > summary").find((s) => s.text() === topic)!.trigger("click");
}

afterEach(() => {
  messages.global.locale.value = "en";
  document.body.innerHTML = "";
});

describe("HelpPanel", () => {
  it("opens a topic to its prose, its how-to and its example, without its summary", async () => {
    const wrapper = panel();
    expect(openNames(wrapper, ".help-category")).toStrictEqual([]);
    expect(wrapper.findAll(".help-category > summary").map((s) => s.text())).toStrictEqual(["Trigger syntax", "Toolbar", "Concepts"]);
    await openTopic(wrapper, "Trigger syntax", "#tag (inline tag)");
    const body = wrapper.get('[data-topic="tag-chip"] .help-topic__body');
    expect(body.findAll(".help-topic__label").map((label) => label.text())).toStrictEqual(["How to use it", "Example"]);
    expect(body.get("pre.help-code").text()).toBe("Call the supplier about the invoice #tag[Ops]");
    expect(body.find("code").exists()).toBe(true);
    expect(body.text()).toContain("A label from your tag list");
    expect(body.text()).not.toContain("Label a line with a tag.");
    // A topic without a how-to section shows no label for it.
    await openTopic(wrapper, "Concepts", "Your notes stay local");
    expect(wrapper.findAll('[data-topic="local-first"] .help-topic__label')).toHaveLength(0);
  });

  it("filters by title with everything shown open, and restores the earlier state when cleared", async () => {
    const wrapper = panel();
    await openTopic(wrapper, "Trigger syntax", "#tag (inline tag)");
    const search = wrapper.get("input.help-panel__search");

    await search.setValue("  DEAD");
    expect(shownTopics(wrapper)).toStrictEqual(["!deadline (attach a due date)"]);
    expect(openNames(wrapper, ".help-category")).toStrictEqual(["Trigger syntax"]);
    expect(openNames(wrapper, ".help-topic")).toStrictEqual(["!deadline (attach a due date)"]);
    // A toggle while the query is active is not remembered.
    await wrapper.get(".help-topic > summary").trigger("click");

    await search.setValue("no such words");
    expect(wrapper.findAll(".help-category")).toHaveLength(0);
    expect(wrapper.get(".help-panel__none").text()).toBe('No help topics match "no such words".');

    await search.setValue(" ");
    expect(wrapper.find(".help-panel__none").exists()).toBe(false);
    expect(openNames(wrapper, ".help-category")).toStrictEqual(["Trigger syntax"]);
    expect(openNames(wrapper, ".help-topic")).toStrictEqual(["#tag (inline tag)"]);
  });

  it("asks for the examples, and shows the busy state while they are added", async () => {
    const wrapper = panel();
    await wrapper.get(".help-panel__insert").trigger("click");
    await wrapper.get(".help-panel__close").trigger("click");
    expect([wrapper.emitted("insert-examples")?.length, wrapper.emitted("close")?.length]).toStrictEqual([1, 1]);

    await wrapper.setProps({ insertingExamples: true });
    const button = wrapper.get(".help-panel__insert");
    expect([button.text(), button.attributes("disabled")]).toStrictEqual(["Adding…", ""]);
  });

  it("follows the interface language, with the English examples", async () => {
    messages.global.setLocaleMessage("ru", (await import("../i18n/locales/ru.json")).default);
    const wrapper = panel();
    messages.global.locale.value = "ru";
    await wrapper.vm.$nextTick();
    await openTopic(wrapper, "Синтаксис триггеров", "#tag (тег в тексте)");
    const body = wrapper.get('[data-topic="tag-chip"] .help-topic__body');
    expect(body.text()).toContain("Метка из вашего списка тегов");
    expect(body.findAll(".help-topic__label").map((label) => label.text())).toStrictEqual(["Как пользоваться", "Пример"]);
    expect(body.get("pre.help-code").text()).toBe("Call the supplier about the invoice #tag[Ops]");
    expect(wrapper.get("input.help-panel__search").attributes("placeholder")).toBe("Поиск по разделам справки…");
  });
});
