// The image block in the rich editor, in plain DOM: the picture aligned left, centre or right at
// its stored height ratio, an operations bar (alignment, caption), a caption input and a resize
// handle. A vault image is loaded from its blob; a late answer for a source no longer shown, or
// after the view is gone, is dropped. Events aimed at the caption never reach the editor.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { EditorView, NodeView } from "@milkdown/kit/prose/view";
import { t } from "../../../i18n/messages";
import { BLOB_SOURCE_PREFIX } from "../../../syntax";
import { imageBlob } from "./blobCache";

/** The least height the resize handle leaves a picture, in pixels. */
const MIN_DRAG_HEIGHT = 100;
const ALIGNS = [
  ["left", "noteEditor.imageBlock.alignLeft", "⇤"],
  ["center", "noteEditor.imageBlock.alignCenter", "↔"],
  ["right", "noteEditor.imageBlock.alignRight", "⇥"],
] as const;

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className: string): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  el.className = className;
  return el;
}

/** The picture's base height at the block's width `width`: its own when narrower, else scaled down. */
export function baseHeight(naturalWidth: number, naturalHeight: number, width: number): number {
  return naturalWidth < width ? naturalHeight : (naturalHeight / naturalWidth) * width;
}

export function imageBlockView(initial: ProseNode, view: EditorView, getPos: () => number | undefined): NodeView {
  let node = initial;
  let shownSrc: string | null = null;
  let destroyed = false;
  let base: number | null = null;

  const dom = element("div", "milkdown-image-block tsl-image-block");
  dom.dataset.type = "image-block";
  const wrapper = element("div", "image-wrapper");
  const bar = element("div", "operation");
  const img = element("img", "tsl-image-block__img");
  const handle = element("div", "image-resize-handle");
  const caption = element("input", "caption-input");
  caption.type = "text";
  caption.placeholder = t("noteEditor.imageBlock.captionPlaceholder");
  wrapper.append(bar, img, handle);
  dom.append(wrapper, caption);

  const setAttrs = (changed: Record<string, unknown>) => {
    const pos = getPos();
    if (pos === undefined) return;
    view.dispatch(view.state.tr.setNodeMarkup(pos, undefined, { ...node.attrs, ...changed }));
  };

  const button = (label: string, glyph: string, act: () => void) => {
    const item = element("button", "operation-item");
    item.type = "button";
    item.title = label;
    item.textContent = glyph;
    item.addEventListener("pointerdown", (event) => {
      event.preventDefault();
      event.stopPropagation();
      act();
    });
    bar.append(item);
    return item;
  };
  const alignButtons = ALIGNS.map(([align, key, glyph]) => [align, button(t(key), glyph, () => setAttrs({ align }))] as const);
  // A class, not `hidden`: the editor theme gives the input a display of its own.
  const showCaption = (shown: boolean) => caption.classList.toggle("caption-input--hidden", !shown);
  button(t("noteEditor.imageBlock.caption"), "✎", () => {
    showCaption(caption.classList.contains("caption-input--hidden"));
    if (!caption.classList.contains("caption-input--hidden")) caption.focus();
  });
  showCaption(String(node.attrs.caption) !== "");
  caption.addEventListener("mousedown", (event) => event.stopPropagation());
  caption.addEventListener("blur", () => {
    if (caption.value !== String(node.attrs.caption)) setAttrs({ caption: caption.value });
  });

  const applyHeight = () => {
    if (base === null) return;
    img.style.height = `${(base * Number(node.attrs.ratio)).toFixed(2)}px`;
  };
  img.addEventListener("load", () => {
    base = baseHeight(img.naturalWidth, img.naturalHeight, wrapper.clientWidth || img.naturalWidth);
    applyHeight();
  });

  const showSource = () => {
    const src = String(node.attrs.src);
    if (src === shownSrc) return;
    shownSrc = src;
    base = null;
    img.style.height = "";
    img.classList.remove("tsl-image-block__error");
    if (!src.startsWith(BLOB_SOURCE_PREFIX)) {
      img.classList.remove("tsl-image-block__pending");
      img.src = src;
      return;
    }
    img.removeAttribute("src");
    img.classList.add("tsl-image-block__pending");
    const id = src.slice(BLOB_SOURCE_PREFIX.length);
    if (id === "") return;
    imageBlob(id).then(
      (blob) => {
        if (destroyed || shownSrc !== src) return;
        img.src = `data:${blob.mime};base64,${blob.bytesBase64}`;
        img.classList.remove("tsl-image-block__pending");
      },
      (error: unknown) => {
        console.error("Failed to resolve image blob:", error);
        if (destroyed || shownSrc !== src) return;
        img.classList.replace("tsl-image-block__pending", "tsl-image-block__error");
      },
    );
  };

  handle.addEventListener("pointerdown", (event) => {
    event.preventDefault();
    event.stopPropagation();
    const move = (moved: PointerEvent) => {
      img.style.height = `${Math.max(MIN_DRAG_HEIGHT, moved.clientY - img.getBoundingClientRect().top)}px`;
    };
    const release = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", release);
      if (base === null) return;
      const ratio = Math.round((img.getBoundingClientRect().height / base) * 100) / 100;
      if (Number.isFinite(ratio) && ratio > 0) setAttrs({ ratio });
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", release);
  });

  const render = () => {
    const align = String(node.attrs.align);
    dom.dataset.align = align;
    for (const [value, item] of alignButtons) item.classList.toggle("active", value === align);
    showSource();
    if (document.activeElement !== caption && caption.value !== String(node.attrs.caption)) caption.value = String(node.attrs.caption);
    applyHeight();
  };
  render();

  return {
    dom,
    update(next) {
      if (next.type.name !== node.type.name) return false;
      node = next;
      render();
      return true;
    },
    // The caption's keys, presses and text are the input's: the editor would act on its own
    // selection with them (replace the block, split another paragraph).
    stopEvent: (event) => event.target === caption,
    ignoreMutation: () => true,
    destroy() {
      destroyed = true;
    },
  };
}
