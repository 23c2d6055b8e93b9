// Dragging a note by its handle to another place in the tree. Pointer events carry the drag, so it
// works alike with a mouse, a touch screen and a test's pointer; the rows read the marks through
// provide and inject, so that moving the pointer redraws only the rows whose mark changed.
import { computed, inject, onBeforeUnmount, provide, shallowReactive, type ComputedRef, type Ref } from "vue";
import { autoScrollStep, dropPositionAt } from "./dropZones";
import type { DropPosition } from "./movePlan";
import type { MoveRequest } from "./treeActions";

export interface DragState {
  draggingId: string | null;
  overId: string | null;
  position: Exclude<DropPosition, "root"> | null;
  overRoot: boolean;
}

const dragKey = Symbol("tsl-tree-drag");

// The element of a row names its note in this attribute.
const rowIdAttribute = "data-note-id";

export interface TreeDragOptions {
  list: Ref<HTMLElement | null>;
  searchActive: () => boolean;
  move: (request: MoveRequest) => void;
}

export function useTreeDrag(options: TreeDragOptions) {
  const state = shallowReactive<DragState>({ draggingId: null, overId: null, position: null, overRoot: false });
  provide(dragKey, state);
  let pointerY = 0;
  let frame = 0;

  function mark(overId: string | null, position: DragState["position"], overRoot: boolean): void {
    if (state.overId !== overId) state.overId = overId;
    if (state.position !== position) state.position = position;
    if (state.overRoot !== overRoot) state.overRoot = overRoot;
  }

  // What lies under the pointer: a row with the place on it, the list's empty part, or nothing.
  function target(x: number, y: number): { id: string | null; position: DragState["position"]; root: boolean } {
    const list = options.list.value;
    const under = document.elementFromPoint(x, y);
    if (!list || !under || !list.contains(under)) return { id: null, position: null, root: false };
    const row = under.closest(`[${rowIdAttribute}]`);
    if (!row || !list.contains(row)) return { id: null, position: null, root: true };
    const rect = row.getBoundingClientRect();
    return { id: row.getAttribute(rowIdAttribute), position: dropPositionAt(y, rect.top, rect.height), root: false };
  }

  function scrollStep(): number {
    const list = options.list.value;
    if (!list || state.draggingId === null || (state.overId === null && !state.overRoot)) return 0;
    const rect = list.getBoundingClientRect();
    return autoScrollStep(pointerY, rect.top, rect.bottom);
  }

  function scrollFrame(): void {
    frame = 0;
    const step = scrollStep();
    if (step === 0) return;
    options.list.value!.scrollTop += step;
    frame = requestAnimationFrame(scrollFrame);
  }

  function onMove(event: PointerEvent): void {
    pointerY = event.clientY;
    const over = target(event.clientX, event.clientY);
    mark(over.id, over.position, over.root);
    if (frame === 0 && scrollStep() !== 0) frame = requestAnimationFrame(scrollFrame);
  }

  function onUp(event: PointerEvent): void {
    const noteId = state.draggingId;
    const over = target(event.clientX, event.clientY);
    end();
    if (noteId === null || options.searchActive()) return;
    if (over.id !== null && over.position !== null) {
      if (over.id !== noteId) options.move({ noteId, targetId: over.id, position: over.position });
    } else if (over.root) {
      options.move({ noteId, targetId: null, position: "root" });
    }
  }

  function onKey(event: KeyboardEvent): void {
    if (event.key === "Escape") end();
  }

  function end(): void {
    document.removeEventListener("pointermove", onMove);
    document.removeEventListener("pointerup", onUp);
    document.removeEventListener("pointercancel", end);
    document.removeEventListener("keydown", onKey, true);
    if (frame !== 0) cancelAnimationFrame(frame);
    frame = 0;
    state.draggingId = null;
    mark(null, null, false);
  }

  /** A press on a row's handle starts dragging that row's note. */
  function start(id: string, event: PointerEvent): void {
    if (event.button !== 0 || options.searchActive() || state.draggingId !== null) return;
    event.preventDefault();
    state.draggingId = id;
    pointerY = event.clientY;
    document.addEventListener("pointermove", onMove);
    document.addEventListener("pointerup", onUp);
    document.addEventListener("pointercancel", end);
    document.addEventListener("keydown", onKey, true);
  }

  onBeforeUnmount(end);
  return { state, start };
}

/** The drop mark of one row and whether it is the one being dragged. */
export function useRowDrag(id: () => string): {
  dropMark: ComputedRef<DragState["position"]>;
  dragging: ComputedRef<boolean>;
} {
  const state = inject<DragState | null>(dragKey, null);
  return {
    dropMark: computed(() => (state !== null && state.overId === id() ? state.position : null)),
    dragging: computed(() => state !== null && state.draggingId === id()),
  };
}
