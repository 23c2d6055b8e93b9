import { afterEach, describe, expect, it } from "vitest";
import { enableAutoUnmount, mount } from "@vue/test-utils";
import TagManager from "./TagManager.vue";
import TemplateManager from "./TemplateManager.vue";

enableAutoUnmount(afterEach);

const tag = { id: "a".repeat(32), name: "Work", color: "#ff0000", created_at: "2026-05-01" };
const template = { id: "b".repeat(32), name: "Person", fields: ["Phone", "Email"], created_at: "2026-05-01" };

describe("the tag manager", () => {
  it("creates a trimmed tag, then resets its inputs; a blank name sends nothing", async () => {
    const wrapper = mount(TagManager, { props: { tags: [tag] } });
    const name = wrapper.get(".tag-manager__new-name");
    await name.setValue("   ");
    expect(wrapper.get(".tag-manager__add").attributes("disabled")).toBeDefined();
    await name.setValue("  work ");
    await wrapper.get(".tag-manager__new-color").setValue("#00ff00");
    await name.trigger("keyup", { key: "Enter" });
    expect(wrapper.emitted("create-tag")).toStrictEqual([["work", "#00ff00"]]);
    expect([(name.element as HTMLInputElement).value, (wrapper.get(".tag-manager__new-color").element as HTMLInputElement).value]).toStrictEqual(["", "#cdd6f4"]);
  });

  it("renames a row and leaves edit mode at once; cancel sends nothing", async () => {
    const wrapper = mount(TagManager, { props: { tags: [tag] } });
    await wrapper.get(".tag-manager__edit").trigger("click");
    await wrapper.get(".tag-manager__cancel").trigger("click");
    await wrapper.get(".tag-manager__edit").trigger("click");
    await wrapper.get(".tag-manager__name-input").setValue(" Home ");
    await wrapper.get(".tag-manager__save").trigger("click");
    expect(wrapper.emitted("update-tag")).toStrictEqual([[tag.id, "Home", "#ff0000"]]);
    expect(wrapper.find(".tag-manager__name-input").exists()).toBe(false);
  });
});

describe("the template manager", () => {
  it("refuses a reserved field on create, naming it as typed, and keeps the inputs", async () => {
    const wrapper = mount(TemplateManager, { props: { templates: [] } });
    expect(wrapper.text()).toContain("No templates yet. Create one below.");
    await wrapper.get(".template-manager__new-name").setValue("Person");
    await wrapper.get(".template-manager__new-fields").setValue("Phone, Notes");
    await wrapper.get(".template-manager__add").trigger("click");
    expect(wrapper.emitted("create-template")).toBeUndefined();
    expect(wrapper.get(".template-manager__error").text()).toBe('"Notes" is a reserved field name.');

    await wrapper.get(".template-manager__new-fields").setValue("Phone,,Phone");
    await wrapper.get(".template-manager__new-fields").trigger("keyup", { key: "Enter" });
    expect(wrapper.emitted("create-template")).toStrictEqual([["Person", ["Phone", "Phone"]]]);
    expect(wrapper.find(".template-manager__error").exists()).toBe(false);
  });

  it("keeps an edited row open with its error, and saves once the fields are allowed", async () => {
    const wrapper = mount(TemplateManager, { props: { templates: [template] } });
    expect(wrapper.get(".template-manager__fields").text()).toBe("Phone, Email");
    await wrapper.get(".template-manager__edit").trigger("click");
    const fields = wrapper.get(".template-manager__fields-input");
    expect((fields.element as HTMLInputElement).value).toBe("Phone, Email");
    await fields.setValue("alias");
    await wrapper.get(".template-manager__save").trigger("click");
    expect(wrapper.get(".template-manager__error").text()).toBe('"alias" is a reserved field name.');
    await fields.setValue("");
    await wrapper.get(".template-manager__save").trigger("click");
    expect(wrapper.emitted("update-template")).toStrictEqual([[template.id, "Person", []]]);
    expect(wrapper.find(".template-manager__fields-input").exists()).toBe(false);
  });
});
