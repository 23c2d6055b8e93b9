// The note syntax as a text format: every inline marker and block with its stored form, its
// reader and its writer. Both editors, search, the calendar and the entry index read and write
// markers only through this library. No DOM, no editor.
//
// Index (one line per export group; details on each export):
//   numbers   NUMBER_PATTERN DURATION_PATTERN formatNumber parseNumber formatDuration parseDuration
//             tidyNumber formatDurationLabel parseTypedDuration parseDurationEntry hoursToMinutes
//             minutesToHours
//   dates     DATE_PATTERN TIME_PATTERN dayText timeText localMidnight isCalendarDate daysBetween
//             isoWeekOf isoWeekMonday IsoWeek
//   when      parseWhen formatWhen windowLength computedWindow momentText formatWhenLabel
//             runningMinutes addDays WhenValue WhenPrecision
//             WhenPoint
//   deadline  parseDeadline formatDeadline deadlineDue DeadlineValue DeadlinePrecision
//   status    STATUS_KEYS isStatusKey StatusKey
//   plan      parsePlan readPlan formatPlan formatPlanLabel planAmountLabel PLAN_MARKER_PATTERN PlanValue
//             PlanKind
//             PlanError
//   planVerdict comparePlan signedGapText gapPercent PlanVerdict PlanState
//   planArithmetic addUpPlans convertPlan NumberTarget
//   numberMarkers convertMarkersInText convertibleInText
//   attrs     parseRefAttrs formatRefAttrs REF_KEYS REL_KEYS DEFAULT_ENTRY_COLOR writeRefMarker
//             readRelMention relPayload writeRelMarker relText keltoLabel Attrs EntryAttrs RelMention
//   secret    readSecretFields parseSecretRef formatSecretFields collectSecretRefs substituteSecrets
//             DEFAULT_SECRET_PROVIDER DEFAULT_SECRET_VAULT SecretRef ResolvedSecretValue
//   markers   MARKER_NAMES MARKER_NODES findMarkers readInlineMarkers findStoredMarkers
//             MarkerName InlineMarkerName InlineMarker InlinePiece ReadOptions
//   write     writeMarker writeTagMarker writeEntryMention writeSecretMarker writeDeadlineMarker
//             writeWhenMarker writeStatusMarker writeNumberMarker writeDurationMarker writePlanMarker
//   escape    escapeMarkdownText VERBATIM_BLANK_PATTERN
//   mdast     MdNode plainText
//   entryCard writeEntryCard readEntryCards entryColor entryTagNames isReservedFieldLabel
//             RESERVED_FIELD_LABELS ENTRY_HEADING_PATTERN FIELD_LINE_PATTERN ENTRY_TAG_PATTERN
//             EntryCard EntryField EntryCardRead
//   snippet   readSnippetContainers snippetBlanks fillBlanks snippetCopyText SNIPPET_OPEN_PATTERN
//             SNIPPET_CLOSE_PATTERN BLANK_PATTERN SnippetItem SnippetBlank
//   image     readImageBlock writeImageBlock readImageLayout isImageLayout blobIdOf BLOB_SOURCE_PREFIX
//             ImageBlock ImageAlign
//   triggers  TYPED_TRIGGERS SNIPPET_TRIGGER SNIPPET_TRIGGER_PATTERN matchTypedTrigger
//             CHIP_CHARACTER PICKER_FILTER_CHARACTER MENU_FILTER_CHARACTER TypedTrigger
//             TriggerContext TriggerMatch TriggerPlace
//   lines     fencedLines readListLine headingLines entryHeadingPayloads HEADING_LINE_PATTERN
//             ENTRY_HEADING_LINE_PATTERN ListLine StoredHeading
//   older     OLDER_MARKERS
//   legacySigils unescapeMarkers unescapeMarkersCounted countEscapedMarkers convertLegacySigils
//             countLegacySigils MarkerScan
//   codeRanges codeRanges codeRangesWithin TextRange
export * from "./attrs";
export * from "./codeRanges";
export * from "./dates";
export * from "./deadline";
export * from "./entryCard";
export * from "./escape";
export * from "./image";
export * from "./legacySigils";
export * from "./lines";
export * from "./markers";
export * from "./mdast";
export * from "./numberMarkers";
export * from "./numbers";
export * from "./older";
export * from "./plan";
export * from "./planArithmetic";
export * from "./planVerdict";
export * from "./secret";
export * from "./snippet";
export * from "./status";
export * from "./triggers";
export * from "./when";
export * from "./write";
