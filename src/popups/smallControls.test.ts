import { afterEach, describe, expect, it } from "vitest";
import { defineComponent, h, ref } from "vue";
import { mount } from "@vue/test-utils";
import { onOutsideMousedown } from "./outsideMousedown";
import ToggleSwitch from "./ToggleSwitch.vue";

afterEach(() => document.body.replaceChildren());

describe("ToggleSwitch", () => {
  it("emits the new state from its check box and labels itself with its slot", async () => {
    const wrapper = mount(ToggleSwitch, { props: { modelValue: false }, slots: { default: "Spell checking" } });
    expect(wrapper.text()).toBe("Spell checking");
    await wrapper.get("input").setValue(true);
    expect(wrapper.emitted("update:modelValue")).toStrictEqual([[true]]);
    await wrapper.setProps({ disabled: true });
    expect([wrapper.classes(), wrapper.get("input").attributes("disabled")]).toStrictEqual([
      ["toggle-switch-row", "disabled"],
      "",
    ]);
  });
});

describe("onOutsideMousedown", () => {
  it("calls the handler for presses outside the element and its companions, while mounted", () => {
    const companion = document.body.appendChild(document.createElement("div"));
    const outside = document.body.appendChild(document.createElement("div"));
    const pressed: EventTarget[] = [];
    const wrapper = mount(
      defineComponent({
        setup() {
          const menu = ref<HTMLElement | null>(null);
          onOutsideMousedown(menu, (event) => void pressed.push(event.target!), () => [companion]);
          return () => h("div", { ref: menu }, [h("button", "item")]);
        },
      }),
      { attachTo: document.body },
    );
    const press = (target: Element) => target.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    press(wrapper.get("button").element);
    press(companion);
    press(outside);
    wrapper.unmount();
    press(outside);
    expect(pressed).toStrictEqual([outside]);
  });
});
