import { afterEach, describe, expect, it } from "vitest";
import { nextTick } from "vue";
import { mount } from "@vue/test-utils";
import { messages } from "../i18n/messages";
import ConfirmDialog from "./ConfirmDialog.vue";
import { answerConfirm, askConfirm, askConfirmChoice, confirmRequests, pendingConfirm } from "./confirmStore";

afterEach(() => {
  answerConfirm(false);
  document.body.replaceChildren();
});

describe("confirmStore", () => {
  it("answers a pending request with not confirmed when a new one comes", async () => {
    const first = askConfirmChoice("Delete this note?");
    const before = confirmRequests.value;
    const second = askConfirm("Delete everything?", { destructive: false, confirmLabel: "Go" });
    expect(await first).toStrictEqual({ confirmed: false, option: false });
    expect(confirmRequests.value).toBe(before + 1);
    expect(pendingConfirm.value).toStrictEqual({ message: "Delete everything?", destructive: false, confirmLabel: "Go" });
    answerConfirm(true);
    expect(await second).toBe(true);
    expect(pendingConfirm.value).toBeNull();
  });

  it("answers its caller once, however often it is answered", async () => {
    const answers: unknown[] = [];
    void askConfirmChoice("Delete?").then((answer) => answers.push(answer));
    answerConfirm(true, true);
    answerConfirm(false, false);
    await nextTick();
    expect(answers).toStrictEqual([{ confirmed: true, option: true }]);
  });
});

describe("ConfirmDialog", () => {
  const mountDialog = () => mount(ConfirmDialog, { attachTo: document.body });

  it("shows the message as text with its line breaks, the default labels and the destructive colour", async () => {
    const wrapper = mountDialog();
    const message = "The previous copy is at:\n\n<b>/home/a&b.vault</b>";
    void askConfirm(message);
    await nextTick();
    const dialog = wrapper.get('[role="alertdialog"]');
    expect(dialog.attributes("aria-modal")).toBe("true");
    expect(dialog.get(".confirm-dialog__message").element.textContent).toBe(message);
    expect(dialog.find("b").exists()).toBe(false);
    expect(wrapper.findAll("button").map((b) => [b.text(), b.classes()])).toStrictEqual([
      ["Cancel", ["cancel-btn"]],
      ["OK", ["confirm-btn--destructive"]],
    ]);
    await nextTick();
    expect(document.activeElement).toBe(dialog.element);
  });

  it("answers with the check box, which each request sets afresh", async () => {
    const wrapper = mountDialog();
    const first = askConfirmChoice("Delete the branch?", { optionLabel: "With its sub-notes", optionDefault: true });
    await nextTick();
    const box = () => wrapper.get<HTMLInputElement>('input[type="checkbox"]');
    expect(box().element.checked).toBe(true);
    await box().setValue(false);
    await wrapper.get(".cancel-btn").trigger("click");
    expect(await first).toStrictEqual({ confirmed: false, option: false });
    const second = askConfirmChoice("Delete the note?", { optionLabel: "With its sub-notes", destructive: false });
    await nextTick();
    expect(box().element.checked).toBe(false);
    await box().setValue(true);
    await wrapper.get(".confirm-btn--confirm").trigger("click");
    expect(await second).toStrictEqual({ confirmed: true, option: true });
  });

  it("answers not confirmed on Escape and on a press of the overlay, not on a press of the dialog", async () => {
    const wrapper = mountDialog();
    const escaped = askConfirmChoice("A?", { optionLabel: "x", optionDefault: true });
    await nextTick();
    await wrapper.get('[role="alertdialog"]').trigger("keydown", { key: "Escape" });
    expect(await escaped).toStrictEqual({ confirmed: false, option: false });
    const pressed = askConfirm("B?");
    await nextTick();
    await wrapper.get('[role="alertdialog"]').trigger("mousedown");
    expect(pendingConfirm.value?.message).toBe("B?");
    await wrapper.get(".confirm-overlay").trigger("mousedown");
    expect(await pressed).toBe(false);
  });

  it("follows the active locale", async () => {
    const wrapper = mountDialog();
    messages.global.setLocaleMessage("ru", (await import("../i18n/locales/ru.json")).default);
    messages.global.locale.value = "ru";
    void askConfirm("?");
    await nextTick();
    expect(wrapper.findAll("button").map((b) => b.text())).toStrictEqual(["Отмена", "ОК"]);
    messages.global.locale.value = "en";
  });
});
