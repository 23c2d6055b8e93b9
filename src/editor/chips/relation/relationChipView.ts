// The relation chip in plain DOM: a badge and the stored title (never the live one), marked
// drifted when the target was renamed or its section is gone and unresolved when no note has its
// identity. It is checked against the list the application holds, again at each change of that
// list, so a rename elsewhere shows at once. Hovering opens the card; a click opens the target.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { watch, type Ref } from "vue";
import type { Note } from "../../../api/commands/notes";
import type { ChipDom, ChipViewContext } from "../chipConstruction";
import { span } from "../chipDom";
import { rectOf } from "../hoverCard";
import type { RelationCard } from "./relationCard";
import type { RelationFields } from "./relationKind";
import { resolveRelation, type RelResolution } from "./relationResolve";

export interface RelationViewDeps {
  /** The vault's notes as the application holds them, a new list after each change. */
  notes: Readonly<Ref<readonly Note[]>>;
  card: RelationCard;
  untitled: () => string;
  navigate(historyId: string, heading: string | null): void;
}

const fieldsOf = (node: ProseNode): RelationFields => ({
  id: String(node.attrs.id ?? ""),
  title: String(node.attrs.title ?? ""),
  heading: String(node.attrs.heading ?? ""),
});

export function relationChipDom(initial: ProseNode, context: ChipViewContext, deps: RelationViewDeps): ChipDom {
  let fields: RelationFields | null = null;
  let last: RelResolution | null = null;
  const dom = span("tsl-rel-chip");
  dom.dataset.type = "rel-chip";
  dom.contentEditable = "false";
  const label = span("tsl-rel-chip__label");
  dom.append(span("tsl-rel-chip__badge", "📄"), label);

  const show = (resolution: RelResolution) => {
    last = resolution;
    dom.classList.toggle("tsl-rel-chip--drifted", resolution.status === "drifted" || resolution.headingMissing);
    dom.classList.toggle("tsl-rel-chip--unresolved", resolution.status === "missing");
    dom.dataset.relStatus = resolution.status;
  };

  const look = () => {
    const resolution = resolveRelation(fields!, deps.notes.value);
    show(resolution);
    if (deps.card.state.id === fields!.id) deps.card.patch({ resolution });
  };

  const render = (next: RelationFields) => {
    if (fields && fields.id === next.id && fields.title === next.title && fields.heading === next.heading) return;
    fields = next;
    dom.dataset.id = next.id;
    dom.dataset.title = next.title;
    dom.dataset.heading = next.heading;
    label.textContent = next.title === "" ? deps.untitled() : next.title;
    look();
  };

  dom.addEventListener("mouseenter", () => {
    const { id, title, heading } = fields!;
    deps.card.open({
      anchorRect: rectOf(dom),
      id,
      storedTitle: title,
      storedHeading: heading,
      resolution: last,
      nodePos: context.getPos() ?? null,
    });
  });
  dom.addEventListener("mouseleave", () => deps.card.scheduleClose());
  dom.addEventListener("mousedown", (event) => {
    event.preventDefault();
    event.stopPropagation();
  });
  dom.addEventListener("click", () => {
    const { id, heading } = fields!;
    if (id === "") return;
    deps.card.closeNow();
    deps.navigate(id, heading === "" ? null : heading);
  });

  render(fieldsOf(initial));
  const stopFollowing = watch(deps.notes, look);
  return { dom, update: (next) => render(fieldsOf(next)), destroy: stopFollowing };
}
