// The rich view's own rules over Milkdown's Markdown writer: how texts are escaped (see
// leadingWhitespace.ts, joinedText.ts and encodedLineFeeds.ts; quickEscape.ts makes it quicker),
// which marker emphasis is written with beside a word (emphasisMarker.ts) and how a letter beside it is written
// (flankingText.ts), how a chip's marker is written (chipMarkerNode.ts), how a list item that opens with a block other than a paragraph is
// written (listItemOpening.ts) and how an empty one is (emptyListItem.ts), how an empty line joins the text after it (emptyLineJoin.ts), and
// how a mark split by the nesting of marks is written once (markNesting.ts), a mark inside a mark
// of its own kind read and written (nestedMarks.ts) and a link over marks nested as read
// (linkNesting.ts), and how a "<br>" line is (emptyLineAsWritten.ts).
import { ConfigReady, initTimerCtx, remarkStringifyOptionsCtx } from "@milkdown/kit/core";
import type { MilkdownPlugin } from "@milkdown/kit/ctx";
import { CHIP_MARKER, writeChipMarker } from "./chipMarkerNode";
import { markerBesideWords } from "./emphasisMarker";
import { emptyLineAsWritten } from "./emptyLineAsWritten";
import { emptyLineBeforeText } from "./emptyLineJoin";
import { encodingLineFeeds, heldLineFeeds } from "./encodedLineFeeds";
import { emptyListItem } from "./emptyListItem";
import { flankingText } from "./flankingText";
import { escapingJoinedText } from "./joinedText";
import { keepingLeadingWhitespace } from "./leadingWhitespace";
import { definitionAfterDefinition } from "./linkReferences";
import { listItemOpening } from "./listItemOpening";
import { linkNesting } from "./linkNesting";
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
      join: [...(options.join ?? []), emptyLineBeforeText, definitionAfterDefinition],
      handlers: {
        ...options.handlers,
        // Without Milkdown's text writer the Markdown writer's own one already encodes it.
        ...(text && { text: encodingLineFeeds(flankingText(keepingLeadingWhitespace(escapingJoinedText(quickEscaping(text))))) }),
        ...(emphasis && { emphasis: markerBesideWords(emphasis) }),
        ...(strong && { strong: markerBesideWords(strong) }),
        [CHIP_MARKER]: writeChipMarker,
      },
    };
  });
});

/** Every writer rule of the rich view, as Milkdown plug-ins. */
export const writerRules: MilkdownPlugin[] = [writerHandlers, listItemOpening, emptyListItem, markNesting, nestedMarks, linkNesting, heldLineFeeds, emptyLineAsWritten].flat();
