// Calls a handler for every mouse press outside an element (and its companions) while the
// component that asks is mounted; the ribbon's menus close this way.
import { onBeforeUnmount, onMounted, type Ref } from "vue";

export function onOutsideMousedown(
  element: Ref<Element | null>,
  handler: (event: MouseEvent) => void,
  further: () => readonly (Element | null)[] = () => [],
): void {
  const listener = (event: MouseEvent) => {
    const target = event.target;
    if (!(target instanceof Node)) return;
    const inside = [element.value, ...further()].some((candidate) => candidate?.contains(target));
    if (!inside) handler(event);
  };
  onMounted(() => document.addEventListener("mousedown", listener, true));
  onBeforeUnmount(() => document.removeEventListener("mousedown", listener, true));
}
