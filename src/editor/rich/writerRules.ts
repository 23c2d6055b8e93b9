// The rich view's own rules over Milkdown's Markdown writer: how texts are escaped (see
// leadingWhitespace.ts and joinedText.ts; quickEscape.ts makes it quicker), which marker emphasis
// is written with beside a word (emphasisMarker.ts) and how a letter beside it is written
// (flankingText.ts), how a chip's marker is written (chipMarkerNode.ts), how a list item that opens with a block other than a paragraph is
// written (listItemOpening.ts), how an empty line joins the text after it (emptyLineJoin.ts), how
// a mark split by the nesting of marks is written once (markNesting.ts), and how a mark inside a
// mark of its own kind is read and written (nestedMarks.ts).
import { ConfigReady, initTimerCtx, remarkStringifyOptionsCtx } from "@milkdown/kit/core";
import type { MilkdownPlugin } from "@milkdown/kit/ctx";
import { CHIP_MARKER, writeChipMarker } from "./chipMarkerNode";
import { markerBesideWords } from "./emphasisMarker";
import { emptyLineBeforeText } from "./emptyLineJoin";
import { flankingText } from "./flankingText";
import { escapingJoinedText } from "./joinedText";
import { keepingLeadingWhitespace } from "./leadingWhitespace";
import { listItemOpening } from "./listItemOpening";
import { markNesting } from "./markNesting";
import { nestedMarks } from "./nestedMarks";
import { pluginStep } from "./pluginStep";
import { quickEscaping } from "./quickEscape";

/** Wraps the writer's handlers after every configuration ran and before the Markdown processor is built. */
const writerHandlers = pluginStep("WriterRulesReady", initTimerCtx, ConfigReady, (ctx) => {
  ctx.update(remarkStringifyOptionsCtx, (options) => {
    const { text, emphasis, strong } = options.handlers ?? {};
    return {
      ...options,
      join: [...(options.join ?? []), emptyLineBeforeText],
      handlers: {
        ...options.handlers,
        // Without Milkdown's text writer the Markdown writer's own one already encodes it.
        ...(text && { text: flankingText(keepingLeadingWhitespace(escapingJoinedText(quickEscaping(text)))) }),
        ...(emphasis && { emphasis: markerBesideWords(emphasis) }),
        ...(strong && { strong: markerBesideWords(strong) }),
        [CHIP_MARKER]: writeChipMarker,
      },
    };
  });
});

/** Every writer rule of the rich view, as Milkdown plug-ins. */
export const writerRules: MilkdownPlugin[] = [writerHandlers, listItemOpening, markNesting, nestedMarks].flat();
