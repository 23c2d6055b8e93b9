// The English user manual: categories (level 1), topics (level 2) with their id comments, and
// sections (level 3) under the fixed English headings.
export default `# Trigger syntax

## #ref (create an entry)
<!-- id: ref-entry -->

### What is #ref:

An entry is a card inside a note that describes one thing you want to point at later: a person, a machine, a project. It has a name, an alias, a colour and optional fields such as an outline, notes and tags.

### How to use it:

- Type \`#ref \` anywhere in the rich editor and fill in the form.
- The card is added after the current block, between two rules.
- Mention the entry anywhere else with \`@ref\`, by its alias.

### Example:

\`\`\`markdown
***

### Battle Station #ref[alias=Battle-Station|color=#89b4fa]

\\*\\*Outline:\\*\\* My main dev machine

\\*\\*Notes:\\*\\* Two monitors, backed up every Friday.

\\*\\*Tags:\\*\\* #tag[Hardware]

***
\`\`\`

### In short:

Create an entry card with a name, an alias and fields.

## @ref (reference an entry)
<!-- id: ref-chip -->

### What is @ref:

A mention of an entry, by its alias. The chip shows the entry's name in its colour, and hovering it shows the entry's card.

### How to use it:

Type \`@ref \` and pick an entry from the list. An alias that no entry carries still shows, in the unresolved style.

### Example:

\`\`\`markdown
Back up @ref[Battle-Station] before the upgrade.
\`\`\`

### In short:

Mention an entry by its alias.

## @rel (mention a note)
<!-- id: rel-chip -->

### What is @rel:

A link to another note, and optionally to one of its headings. It keeps working when the note is moved or renamed.

### How to use it:

Type \`@rel \`, pick a note, then optionally one of its headings. Click the chip to open the note.

### Example:

\`\`\`markdown
The details are in @rel[id=0123456789abcdef0123456789abcdef|title=Project plan].
\`\`\`

### In short:

Link to another note or one of its headings.

## #tag (inline tag)
<!-- id: tag-chip -->

### What is #tag:

A label from your tag list, placed inside the text. Its colour comes from the tag list, and search and the calendar can filter by it.

### How to use it:

Type \`#tag \` and pick a tag; typing after the trigger filters the list. Tags are created and recoloured in the tags manager.

### Example:

\`\`\`markdown
Call the supplier about the invoice #tag[Ops]
\`\`\`

### In short:

Label a line with a tag.

## !deadline (attach a due date)
<!-- id: deadline -->

### What is !deadline:

The date a line is due: a year, a month, a day, or a day and a time. Search finds overdue and upcoming deadlines, and the calendar shows them.

### How to use it:

Type \`!deadline \` at the start of a word and choose the date in the form. Click the chip to change it.

### Example:

\`\`\`markdown
- [ ] Send the quarterly report !deadline[2026-11]

Renew the passport !deadline[2026-12-15]
\`\`\`

### In short:

Attach a due date to a line.

## !when (say when something is)
<!-- id: when -->

### What is !when:

A day, a moment or a time window for a line. Windows under a day item take that day's date, and closed windows count towards a time total.

### How to use it:

- Type \`!when \` and pick the day, the time or the window in the form.
- Type \`:now \` to insert the current moment at once.
- The calendar shows every line with a \`!when\`.

### Example:

\`\`\`markdown
## Team meeting !when[2026-10-19T14:30]

- [ ] Review the slides !when[2026-10-20T10:00-10:30]
- Monday !when[2026-10-19] =tsum[01:30]
  - Deep work !when[09:00-10:30]
\`\`\`

### In short:

Say when something happens: a day, a moment or a window.

## !status (mark how something is going)
<!-- id: status -->

### What is !status:

How far a line got, or why it is not done: in progress, done, cancelled, failed or deferred. Each status has its own glyph.

### How to use it:

Type \`!status \` and pick a status. On a checklist item, choosing Done ticks the box instead.

### Example:

\`\`\`markdown
## Website relaunch !status[in-progress]

- [ ] Draft the copy !status[in-progress]
- [ ] Order the photos !status[deferred]
\`\`\`

### In short:

Mark how a task is going.

## +num (a running number)
<!-- id: num-chip -->

### What is +num:

A number on a list item: an amount, a price, a count. Numbers nested under an item with a \`=sum\` add up into it.

### How to use it:

Inside a list item, type \`+num \` and then the number. Only digits, an optional minus and a decimal point are allowed.

### Example:

\`\`\`markdown
- Apples +num[3]
- Pears +num[2.5]
\`\`\`

### In short:

Put a number on a list item.

## =sum (auto rollup)
<!-- id: sum-chip -->

### What is =sum:

The total of the numbers nested under a list item. The editor keeps it up to date as you change the numbers.

### How to use it:

Inside a list item, type \`=sum \`; the numbers of the items indented under it are added up.

### Example:

\`\`\`markdown
- Groceries =sum[7.5]
  - Apples +num[3]
  - Pears +num[4.5]
\`\`\`

### In short:

Add up the numbers under a list item.

## +tnum (a duration)
<!-- id: tnum-chip -->

### What is +tnum:

A duration in hours and minutes on a list item, such as the time spent on a task.

### How to use it:

Inside a list item, type \`+tnum \` and then the duration, for example 01:30.

### Example:

\`\`\`markdown
- Writing +tnum[01:30]
- Review +tnum[00:45]
\`\`\`

### In short:

Put a duration on a list item.

## =tsum (time total)
<!-- id: tsum-chip -->

### What is =tsum:

The total of the durations nested under a list item: every \`+tnum\`, and every closed \`!when\` window on lines without one.

### How to use it:

Inside a list item, type \`=tsum \`; the durations indented under it are added up and kept current.

### Example:

\`\`\`markdown
- Project time =tsum[02:15]
  - Writing +tnum[01:30]
  - Review +tnum[00:45]
\`\`\`

### In short:

Add up the durations under a list item.

## =plan (a plan and its verdict)
<!-- id: plan-chip -->

### What is =plan:

The amount you planned for a line: an exact value, a range, at most or at least. The chip compares it with the line's number, duration or total and shows whether you are within the plan.

### How to use it:

- Inside a list item, type \`=plan \` and enter the plan in the form.
- A plan that starts with "=" adds up the plans of the items under it.

### Example:

\`\`\`markdown
- Week =plan[=05:00..07:00]
  - Monday =plan[02:00..03:00]
  - Tuesday =plan[03:00..04:00]
- Budget =sum[42] =plan[..50]
  - Lunch +num[12]
  - Books +num[30]
\`\`\`

### In short:

Plan an amount and see how the line compares.

## :::snippet (fill-in template)
<!-- id: snippet -->

### What is :::snippet:

A block of text with blanks to fill in, such as a reply you send often. Filled in, it is copied with the blanks replaced.

### How to use it:

- Type \`:::snippet \` in an empty paragraph to start a container.
- Write blanks as \`{{name}}\`, or \`{{name:Label}}\` to show a label.
- Fill in the blanks and copy the result.

### Example:

\`\`\`markdown
::: snippet

Hello {{name:Customer name}},

your order {{order_id}} ships on {{date}}.

:::
\`\`\`

### In short:

A reusable text with blanks to fill in.

## @secret (link to an external password)
<!-- id: secret -->

### What is @secret:

A reference to a password or login kept in your password manager. The note holds only where the secret is, never the secret itself.

### How to use it:

Type \`@secret \` and fill in the entry and the field. Reveal the value from the chip when you need it; it is fetched from the password manager and not stored.

### Example:

\`\`\`markdown
Bank login: @secret[provider=keepasshttp;vault=KeePass;entry=Personal%2FBanking%2FLogin;field=password]
\`\`\`

### In short:

Point at a password kept in your password manager.

## :? (insert menu)
<!-- id: insert-menu -->

### What is the insert menu:

A menu of everything you can insert: every chip, every block and the help.

### How to use it:

Type \`:?\` at the start of a word, then a few letters to filter the list. Use the arrow keys and Enter, or click an item.

### In short:

Open the menu of everything you can insert.

# Toolbar

## Creating notes
<!-- id: creating-notes -->

### What is it:

Notes live in a tree: each note can hold child notes below it.

### How to use it:

Use the new-note button above the tree, or the context menu of a note to add a child. Drag notes to reorder or nest them.

### In short:

Create notes and child notes in the tree.

## History (checkpoints)
<!-- id: history -->

### What is it:

A checkpoint is a saved copy of a note at one moment. The history panel lists a note's checkpoints and can bring an old one back.

### How to use it:

Press the checkpoint button to save the current state, and open the history to browse, label, compare or restore checkpoints.

### In short:

Save copies of a note and bring them back.

## Import notes (from Obsidian or a Markdown folder)
<!-- id: import-notes -->

### What is it:

Brings a folder of Markdown files, such as an Obsidian vault, into your notes, with its folders as the note tree.

### How to use it:

Open the database menu and choose Import notes, pick the folder, check the preview and confirm. A report note lists any warnings.

### In short:

Bring in a folder of Markdown files.

## Database maintenance
<!-- id: database-maintenance -->

### What is it:

Checks on your vault: its integrity, images no note uses any more, and markers written in older or escaped forms.

### How to use it:

Open maintenance from the settings, run a check and apply the repairs it offers.

### In short:

Check the vault and repair old markers.

## Automatic checkpoints (per-note)
<!-- id: auto-checkpoints -->

### What is it:

A note with automatic checkpoints keeps its previous state before your first edit in each session.

### How to use it:

Switch automatic checkpoints on or off in the note's header. The settings say whether new notes start with it on.

### In short:

Keeps the previous state of a note before your first edit in each session.

## Search (find your notes)
<!-- id: search -->

### What is it:

Finds notes by their words, and narrows them in steps: by tags, deadlines, open tasks or recent changes.

### How to use it:

Open search from the toolbar, type your words and add steps to narrow the results. Click a result to open the note.

### In short:

Find notes by words, tags and dates.

## Tags manager
<!-- id: tags-manager -->

### What is it:

The list of your vault's tags, with their names and colours.

### How to use it:

Open it from the toolbar to create, rename, recolour or delete tags.

### In short:

Create, rename and recolour tags.

## Templates manager
<!-- id: templates-manager -->

### What is it:

A template is a named list of extra fields that an entry card can start with, such as Phone and Email for a person.

### How to use it:

Open it from the toolbar to create, edit or delete templates, then pick a template in the entry form.

### In short:

Keep the field lists that entry cards start with.

## Rich editor vs. raw markdown
<!-- id: rich-vs-raw -->

### What is it:

The rich editor shows your note formatted, with chips and cards. The raw editor shows the Markdown text exactly as it is stored.

### How to use it:

Switch between the two with the editor-mode switch in the toolbar. Both edit the same text.

### In short:

Edit formatted, or edit the Markdown text itself.

## Database switcher
<!-- id: database-switcher -->

### What is it:

Each vault is one file. The switcher opens another vault, creates a new one, saves a copy and encrypts or decrypts the open one.

### How to use it:

Open the database menu in the toolbar and pick an action or a recent vault.

### In short:

Open, create and encrypt vaults.

## Settings
<!-- id: settings -->

### What is it:

Your preferences: the editor, backups, dictionaries, sync and more.

### How to use it:

Open the settings from the toolbar; changes take effect at once.

### In short:

Change your preferences.

## Checklist status glyphs
<!-- id: checklist-status-glyphs -->

### What is it:

The symbols shown for the statuses of checklist items, such as ◐ for in progress and → for deferred.

### How to use it:

Change the glyphs in the appearance settings; the text of your notes stays the same.

### In short:

Choose the symbols of the statuses.

## Calendar (everything dated, in one place)
<!-- id: calendar -->

### What is it:

A calendar of every dated line in your notes: \`!when\` moments and windows, deadlines and time totals.

### How to use it:

Switch the view to the calendar in the toolbar. Click an entry to open its note.

### In short:

See everything dated in one calendar.

## Note context menu
<!-- id: note-context-menu -->

### What is it:

The menu of actions on a note in the tree, such as adding a child, colouring or deleting it.

### How to use it:

Right-click a note in the tree and pick an action.

### In short:

Actions on a note, by right-click.

## Prefill templates
<!-- id: prefill-templates -->

### What is it:

Ready-made lists that can be dropped into a note, such as a shopping list or the days of a work week.

### How to use it:

Right-click in the note, open Prefill and pick a list; it is inserted where you clicked.

### In short:

Insert a ready-made list into a note.

## Collapsible sections (folding)
<!-- id: folding -->

### What is it:

Headings and list items with content under them can be folded away, so that long notes stay readable.

### How to use it:

Click the fold marker beside a heading or an item to fold or unfold it.

### In short:

Fold away sections you are not reading.

## In-note find/replace
<!-- id: find-replace -->

### What is it:

Finds words in the open note and replaces them.

### How to use it:

Press Ctrl+F to find, or Ctrl+H to find and replace. Enter moves to the next match.

### In short:

Find and replace words in the open note.

## Image paste
<!-- id: image-paste -->

### What is it:

Images pasted into a note are stored inside the vault, with the note.

### How to use it:

Copy an image and paste it into the rich editor. Drag its handle to resize it and set its alignment.

### In short:

Paste images into notes.

## Drag & drop reordering
<!-- id: drag-drop -->

### What is it:

The order and nesting of notes in the tree can be changed with the mouse.

### How to use it:

Drag a note onto another to nest it, or between two notes to move it there.

### In short:

Drag notes to reorder and nest them.

## Appearance customization
<!-- id: appearance -->

### What is it:

The look of the application: colours, sizes, presets and your own CSS.

### How to use it:

Open the appearance panel, pick a preset or change single values. Export your look to a file to use it elsewhere. If your own CSS hides the window, start the application once with \`tessaline --no-custom-css\`: it starts without it, keeps it, and you can mend it in the panel.

### In short:

Change the colours and sizes of the application.

## Language
<!-- id: language -->

### What is it:

The language of the interface and of this help: English or Russian.

### How to use it:

Choose the language in the settings; the window switches at once.

### In short:

Choose the interface language.

# Concepts

## Your notes stay local
<!-- id: local-first -->

### What is it:

Your notes are kept in one file on your own computer. Nothing is sent anywhere unless you set up sync between your own devices.

### In short:

Your notes live on your computer.

## What your vault file reveals
<!-- id: vault-disclosure -->

### What is it:

An unencrypted vault file can be read by anyone who can read the file. An encrypted vault keeps its notes unreadable without the passphrase, though the size of the file still shows.

### In short:

Encrypt the vault to keep its notes private.

## Markdown you can take with you
<!-- id: portable-markdown -->

### What is it:

Every note is plain Markdown: chips and cards are ordinary text such as \`#tag[Ops]\`. Any Markdown tool can show your notes; it only loses the formatting.

### In short:

Your notes are plain Markdown.

## Spellcheck
<!-- id: spellcheck -->

### What is it:

Misspelt words are underlined in both editors, with suggestions.

### How to use it:

Switch spellcheck on or off in the toolbar, and choose the dictionaries in the settings. Right-click a word for suggestions.

### In short:

Underline misspelt words and suggest fixes.

## Built for fast note-taking
<!-- id: fast-note-taking -->

### What is it:

Typed triggers insert chips without leaving the keyboard, and notes save as you type.

### How to use it:

Type \`:?\` for the insert menu, or a trigger such as \`#tag \` directly.

### In short:

Write quickly; everything saves by itself.
`;
