// Secret chips in the rich editor: reading and writing the marker, and the form that "@secret ",
// the insert menu or a chip opens, with what its commit and cancel leave in the text.
import { describe, expect, it } from "vitest";
import { editorsOfTest } from "../../../testing/editorsOfTest";
import type { HeadlessEditor } from "../../../testing/headlessEditor";

const editorOver = editorsOfTest();

const chipLabels = (editor: HeadlessEditor) =>
  [...editor.view.dom.querySelectorAll(".tsl-secret-chip")].map((el) => el.textContent);

const fields = (entry: string, field = "password") => ({ provider: "keepasshttp", vault: "KeePass", entry, field });

describe("reading and writing secret markers", () => {
  const cases: [stored: string, labels: string[], written: string][] = [
    ["@secret[entry=a%2Fb;field=login]", ["🔑 KeePass/a/b (login)"], "@secret[provider=keepasshttp;vault=KeePass;entry=a%2Fb;field=login]\n"],
    // Without a field the chip is empty; the integrity check guards the lost entry.
    ["@secret[entry=x]", ["🔑 KeePass/ ()"], "@secret[provider=keepasshttp;vault=KeePass;entry=;field=]\n"],
    ["@secret[entry=a%3Bb;field=password]", ["🔑 KeePass/a;b (password)"], "@secret[provider=keepasshttp;vault=KeePass;entry=a%3Bb;field=password]\n"],
    // A value that Markdown emphasis would split stays one chip and is written encoded.
    ["@secret[entry=_old_;field=login]", ["🔑 KeePass/_old_ (login)"], "@secret[provider=keepasshttp;vault=KeePass;entry=%5Fold%5F;field=login]\n"],
    ["@secret\\[entry=e;field=login]", ["🔑 KeePass/e (login)"], "@secret[provider=keepasshttp;vault=KeePass;entry=e;field=login]\n"],
    ["`@secret[entry=e;field=login]`", [], "`@secret[entry=e;field=login]`\n"],
  ];
  it.each(cases)("reads %j", async (stored, labels, written) => {
    const editor = await editorOver(stored);
    expect(chipLabels(editor)).toStrictEqual(labels);
    editor.view.dispatch(editor.view.state.tr.insertText(""));
    expect(editor.write(editor.view.state.doc)).toBe(written);
  });

  it("keeps an entry with every awkward character through a write and a new reading", async () => {
    const editor = await editorOver("");
    editor.syntax.secrets.form.openAt(editor.view, 1);
    editor.syntax.secrets.form.commit(editor.view, 1, fields("a;b_c*d~e]f"), null);
    const again = await editorOver(editor.markdown());
    expect(chipLabels(again)).toStrictEqual(["🔑 KeePass/a;b_c*d~e]f (password)"]);
  });
});

describe("the secret form", () => {
  it("opens on the typed trigger; Escape removes the trigger and closes it", async () => {
    const editor = await editorOver("key");
    editor.cursorAfter("key");
    editor.type(" @secret ");
    const { formView } = editor.syntax.secrets;
    expect(formView.active).toBe(true);
    expect(formView.editNodePos).toBeNull();
    expect(editor.press("Escape")).toBe(true);
    expect(formView.active).toBe(false);
    expect(editor.view.state.doc.textContent).toBe("key ");
  });

  it("puts the committed chip in place of the typed trigger", async () => {
    const editor = await editorOver("key");
    editor.cursorAfter("key");
    editor.type(" @secret ");
    const { form, formView } = editor.syntax.secrets;
    form.commit(editor.view, formView.insertPos, fields("site"), formView.editNodePos);
    expect(formView.active).toBe(false);
    expect(editor.markdown()).toBe("key @secret[provider=keepasshttp;vault=KeePass;entry=site;field=password]\n");
  });

  it("opened from the menu and cancelled, removes nothing; committed, inserts at the position", async () => {
    const editor = await editorOver("a @secret b");
    editor.cursorAfter("a @secret ");
    const { form, formView } = editor.syntax.secrets;
    editor.syntax.menuActions.secret!(editor.view);
    expect(formView.active).toBe(true);
    form.cancel(editor.view);
    expect(editor.view.state.doc.textContent).toBe("a @secret b");
    editor.syntax.menuActions.secret!(editor.view);
    form.commit(editor.view, formView.insertPos, fields("x", "login"), null);
    expect(editor.markdown()).toBe("a @secret @secret[provider=keepasshttp;vault=KeePass;entry=x;field=login]b\n");
  });

  it("opened on a chip, fills in its fields; cancel keeps the chip and commit replaces it", async () => {
    const editor = await editorOver("x @secret[entry=old;field=login] y");
    const chip = editor.view.dom.querySelector<HTMLElement>(".tsl-secret-chip")!;
    chip.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    const { form, formView } = editor.syntax.secrets;
    expect(formView).toMatchObject({ active: true, editNodePos: 3, initialFields: fields("old", "login") });
    form.cancel(editor.view);
    expect(chipLabels(editor)).toStrictEqual(["🔑 KeePass/old (login)"]);
    chip.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    form.commit(editor.view, formView.insertPos, fields("new"), formView.editNodePos);
    expect(editor.markdown()).toBe("x @secret[provider=keepasshttp;vault=KeePass;entry=new;field=password] y\n");
  });
});
