// Both editors mount the note syntax from its one ordered list: a group added to the list here,
// in this test only, is registered, rendered and disposed of by the headless and the rich editor.
import { mount } from "@vue/test-utils";
import { afterEach, describe, expect, it, vi } from "vitest";
import { defineComponent, h, nextTick, ref } from "vue";
import type { EditorView } from "@milkdown/kit/prose/view";
import { headlessEditor } from "../../testing/headlessEditor";
import { richEditorProps } from "../../testing/editorProps";
import MilkdownEditor from "./MilkdownEditor.vue";
import { eventually } from "../../testing/eventually";

// The label the group's pop-up shows lives in the mocked module; the test changes it through here.
const throwaway = vi.hoisted(() => ({ mounted: 0, disposed: 0, key: "throwawayPlugin", label: null as { value: string } | null }));

vi.mock("./noteSyntax", async (importOriginal) => {
  const original = await importOriginal<typeof import("./noteSyntax")>();
  const { Plugin, PluginKey } = await import("@milkdown/kit/prose/state");
  const { $prose } = await import("@milkdown/kit/utils");
  const { defineGroup } = await import("../chips/noteSyntaxGroup");
  const label = ref("first");
  const Popup = defineComponent({ props: { text: { type: String, required: true } }, setup: (props) => () => h("div", { class: "tsl-throwaway" }, props.text) });
  const group = defineGroup("throwaway", (host) => {
    throwaway.mounted += 1;
    return {
      plugins: [$prose(() => new Plugin({ key: new PluginKey(throwaway.key) }))],
      menuActions: { throwaway: (view: EditorView) => view.dispatch(view.state.tr.insertText("!")) },
      popups: [{ component: Popup, props: () => ({ text: `${label.value} ${host.tags.value.length}` }), on: {} }],
      dispose: () => (throwaway.disposed += 1),
    };
  });
  throwaway.label = label;
  return { ...original, noteSyntaxGroups: [...original.noteSyntaxGroups, group] };
});

const hasThrowawayPlugin = (view: EditorView) => view.state.plugins.some((plugin) => (plugin as unknown as { key: string }).key.startsWith(throwaway.key));

afterEach(() => {
  document.body.replaceChildren();
  throwaway.mounted = 0;
  throwaway.disposed = 0;
});

describe("the note syntax's list", () => {
  it("is mounted by the headless editor: plug-ins, menu actions, pop-ups and dispose", async () => {
    const editor = await headlessEditor("text");
    expect(throwaway.mounted).toBe(1);
    expect(hasThrowawayPlugin(editor.view)).toBe(true);
    expect(editor.syntax.popups.map((popup) => popup.props())).toContainEqual({ text: "first 0" });
    editor.cursorAfter("text");
    editor.syntax.menuActions.throwaway!(editor.view);
    expect(editor.markdown()).toBe("text!\n");
    await editor.destroy();
    expect(throwaway.disposed).toBe(1);
  });

  it("is mounted by the rich editor, which renders the group's pop-up from its props", async () => {
    const popups = document.body.appendChild(document.createElement("div"));
    popups.id = "tsl-popups";
    const wrapper = mount(MilkdownEditor, {
      attachTo: document.body,
      props: richEditorProps("text"),
    });
    const exposed = wrapper.vm as unknown as { editorView(): EditorView | null };
    await eventually(() => expect(exposed.editorView()).not.toBeNull());
    expect(throwaway.mounted).toBe(1);
    expect(hasThrowawayPlugin(exposed.editorView()!)).toBe(true);
    expect(wrapper.find(".tsl-throwaway").text()).toBe("first 0");
    throwaway.label!.value = "second";
    await nextTick();
    expect(wrapper.find(".tsl-throwaway").text()).toBe("second 0");
    wrapper.unmount();
    expect(throwaway.disposed).toBe(1);
  });
});
