// "@secret " in a code block's code editor: the form opens after the typed trigger, a commit
// writes the marker in its place (or at its end once it is gone), a cancel or Escape removes it.
import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, describe, expect, it, vi } from "vitest";
import { codeBlockSecretTrigger, type CodeSecretFormView } from "./codeBlockTrigger";

// happy-dom fires selectionchange at once, inside the editor's own update; browsers queue it.
const dispatchNow = document.dispatchEvent.bind(document);
document.dispatchEvent = (event: Event) =>
  event.type === "selectionchange" ? (setTimeout(() => dispatchNow(event)), true) : dispatchNow(event);

const fields = { provider: "keepasshttp", vault: "KeePass", entry: "db/main", field: "password" };
const marker = "@secret[provider=keepasshttp;vault=KeePass;entry=db%2Fmain;field=password]";
let views: EditorView[] = [];
afterEach(() => {
  views.forEach((view) => view.destroy());
  views = [];
  vi.useRealTimers();
});

function codeEditor(doc: string) {
  vi.useFakeTimers();
  const form: CodeSecretFormView = { active: false, anchorRect: null };
  const trigger = codeBlockSecretTrigger(form);
  const view = new EditorView({ state: EditorState.create({ doc, extensions: trigger.extension }), parent: document.body });
  views.push(view);
  const type = (text: string) => {
    const at = view.state.selection.main.head;
    view.dispatch({ changes: { from: at, insert: text }, selection: { anchor: at + text.length } });
    vi.advanceTimersByTime(1);
  };
  view.dispatch({ selection: { anchor: doc.length } });
  return { view, form, trigger, type };
}

describe("the code-block secret trigger", () => {
  it("opens the form after the typed trigger and writes the marker in its place", () => {
    const code = codeEditor("PASS=");
    code.type("@secret");
    expect(code.form.active).toBe(false);
    code.type(" ");
    expect(code.form.active).toBe(true);
    code.trigger.commit(fields);
    expect([code.view.state.doc.toString(), code.form.active]).toStrictEqual([`PASS=${marker}`, false]);
  });

  it("follows edits before the trigger, and inserts at its end once the trigger was changed", () => {
    const code = codeEditor("x");
    code.type("@secret ");
    code.view.dispatch({ changes: { from: 0, insert: ">> " } });
    code.view.dispatch({ changes: { from: code.view.state.doc.length - 1, to: code.view.state.doc.length } });
    code.trigger.commit(fields);
    expect(code.view.state.doc.toString()).toBe(`>> x@secret${marker}`);
  });

  it("removes the trigger on cancel and on Escape, and leaves Escape alone with nothing pending", () => {
    const code = codeEditor("a ");
    code.type("@secret ");
    code.trigger.cancel();
    expect([code.view.state.doc.toString(), code.form.active]).toStrictEqual(["a ", false]);
    code.type("@secret ");
    const escape = () => code.view.contentDOM.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
    expect(escape()).toBe(false);
    expect(code.view.state.doc.toString()).toBe("a ");
    // Nothing pending: the key goes on (not prevented).
    expect(escape()).toBe(true);
  });
});
