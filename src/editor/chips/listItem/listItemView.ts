// Every list item of the rich view as one node view: its marker (a dot, its number, or its box) in
// a column of its own beside the item's content. The box is the one place where a press ticks or
// unticks it; a press anywhere else is the editor's, which places the caret. The marker is redrawn
// only when the item's attributes change, so typing in an item costs no more than in a paragraph.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import type { EditorView, NodeView, ViewMutationRecord } from "@milkdown/kit/prose/view";
import { $prose } from "@milkdown/kit/utils";
import { isChecklistItem, tickTaskItem } from "../status/taskItems";
import "./listItems.css";

export type LabelKind = "checked" | "unchecked" | "bullet" | "ordered";

/** What the item's marker shows: its box when it has one, else what its list type gives. */
export function labelKind(attrs: Record<string, unknown>): LabelKind {
  if (attrs.checked != null) return attrs.checked ? "checked" : "unchecked";
  return attrs.listType === "ordered" ? "ordered" : "bullet";
}

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className: string): HTMLElementTagNameMap[K] {
  const created = document.createElement(tag);
  created.className = className;
  return created;
}

/** Ticks or unticks the item's box: ticking takes its status chips with it, unticking only unticks. */
function toggleBox(view: EditorView, pos: number): void {
  const item = view.state.doc.nodeAt(pos);
  if (!item || !isChecklistItem(item)) return;
  if (!view.hasFocus()) view.focus();
  const tr = item.attrs.checked ? view.state.tr.setNodeMarkup(pos, undefined, { ...item.attrs, checked: false }) : tickTaskItem(view.state.tr, pos);
  view.dispatch(tr);
}

// The markers of each editor, redrawn when the editor turns editable or read-only (the
// integrity lock), which no node's update tells.
const markers = new WeakMap<EditorView, Set<() => void>>();

function listItemView(initial: ProseNode, view: EditorView, getPos: () => number | undefined): NodeView {
  let node = initial;
  const dom = element("div", "milkdown-list-item-block");
  const item = element("li", "list-item");
  const wrapper = element("div", "label-wrapper");
  wrapper.contentEditable = "false";
  // A reader of the page's text (a snippet's Copy) takes the item's text, as from a list the
  // browser numbers itself.
  wrapper.setAttribute("aria-hidden", "true");
  const label = element("span", "");
  const children = element("div", "children");
  const contentDOM = element("div", "content-dom");
  contentDOM.dataset.contentDom = "true";
  wrapper.append(label);
  children.append(contentDOM);
  item.append(wrapper, children);
  dom.append(item);

  let drawn = "";
  const draw = () => {
    const kind = labelKind(node.attrs);
    const className = `milkdown-icon label ${kind}${view.editable ? "" : " readonly"}`;
    const text = kind === "ordered" ? String(node.attrs.label ?? "") : "";
    if (drawn === className + text) return;
    drawn = className + text;
    label.className = className;
    label.textContent = text;
  };
  draw();
  let redraws = markers.get(view);
  if (!redraws) markers.set(view, (redraws = new Set()));
  redraws.add(draw);

  label.addEventListener("pointerdown", (event) => {
    if (node.attrs.checked == null || event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    const pos = getPos();
    if (view.editable && pos !== undefined) toggleBox(view, pos);
  });
  // The press of a box is the box's alone: the editor never starts a selection from it.
  label.addEventListener("mousedown", (event) => {
    if (node.attrs.checked == null) return;
    event.preventDefault();
    event.stopPropagation();
  });

  return {
    dom,
    contentDOM,
    update(next) {
      if (next.type !== node.type) return false;
      const redraw = !next.sameMarkup(node);
      node = next;
      if (redraw) draw();
      return true;
    },
    selectNode() {
      dom.classList.add("selected");
      item.classList.add("ProseMirror-selectednode");
      // A selected item can be dragged, as the editor's own items can.
      dom.draggable = true;
    },
    deselectNode() {
      dom.classList.remove("selected");
      item.classList.remove("ProseMirror-selectednode");
      dom.removeAttribute("draggable");
    },
    ignoreMutation(mutation: ViewMutationRecord) {
      if (mutation.type === "selection") return false;
      if (mutation.target === contentDOM && mutation.type === "attributes") return true;
      return !contentDOM.contains(mutation.target);
    },
    destroy() {
      redraws.delete(draw);
    },
  };
}

export const listItemViewKey = new PluginKey("tslListItemView");

/** The node view of `list_item`; registered after every other plug-in of the rich view. */
export const listItemViewPlugin = $prose(
  () =>
    new Plugin({
      key: listItemViewKey,
      props: { nodeViews: { list_item: listItemView } },
      view(editorView) {
        let editable = editorView.editable;
        return {
          update(current) {
            if (current.editable === editable) return;
            editable = current.editable;
            markers.get(current)?.forEach((draw) => draw());
          },
        };
      },
    }),
);
