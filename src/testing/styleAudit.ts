// Reads the front end's sources for two faults of the look: a theme variable used that the root
// block does not declare (it resolves to nothing, and whatever it colours turns transparent), and
// a colour written into a component instead of taken from the theme.

/** One finding: the file, its line (1-based) and the text found. */
export interface StyleFinding {
  file: string;
  line: number;
  text: string;
}

const variableUse = /var\(\s*(--[\w-]+)/g;
const hexColour = /#[0-9a-f]{3,8}(?![\w-])/gi;
const colourFunction = /(?<![\w-])(?:rgba?|hsla?|hwb|lab|lch|oklab|oklch|color)\(/gi;
// CSS's named colours; transparent and currentColor name no colour of their own.
const namedColours = new RegExp(
  `(?<![\\w-])(?:${[
    "aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue blueviolet brown",
    "burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan darkblue darkcyan",
    "darkgoldenrod darkgray darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange darkorchid",
    "darkred darksalmon darkseagreen darkslateblue darkslategray darkslategrey darkturquoise darkviolet",
    "deeppink deepskyblue dimgray dimgrey dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro",
    "ghostwhite gold goldenrod gray green greenyellow grey honeydew hotpink indianred indigo ivory khaki",
    "lavender lavenderblush lawngreen lemonchiffon lightblue lightcoral lightcyan lightgoldenrodyellow",
    "lightgray lightgreen lightgrey lightpink lightsalmon lightseagreen lightskyblue lightslategray",
    "lightslategrey lightsteelblue lightyellow lime limegreen linen magenta maroon mediumaquamarine",
    "mediumblue mediumorchid mediumpurple mediumseagreen mediumslateblue mediumspringgreen",
    "mediumturquoise mediumvioletred midnightblue mintcream mistyrose moccasin navajowhite navy oldlace",
    "olive olivedrab orange orangered orchid palegoldenrod palegreen paleturquoise palevioletred",
    "papayawhip peachpuff peru pink plum powderblue purple rebeccapurple red rosybrown royalblue",
    "saddlebrown salmon sandybrown seagreen seashell sienna silver skyblue slateblue slategray slategrey",
    "snow springgreen steelblue tan teal thistle tomato turquoise violet wheat white whitesmoke yellow",
    "yellowgreen",
  ]
    .join(" ")
    .split(" ")
    .join("|")})(?![\\w-])`,
  "gi",
);

function lineAt(text: string, index: number): number {
  let line = 1;
  for (let i = 0; i < index; i++) if (text.charCodeAt(i) === 10) line++;
  return line;
}

/** Comments blanked out, keeping every offset, so that lines still count right. */
function withoutComments(css: string): string {
  return css.replace(/\/\*[\s\S]*?\*\//g, (comment) => comment.replace(/[^\n]/g, " "));
}

/** Every variable read through var() whose name is not in `declared`. */
export function undeclaredVariables(file: string, text: string, declared: ReadonlySet<string>): StyleFinding[] {
  const found: StyleFinding[] = [];
  for (const match of text.matchAll(variableUse)) {
    if (!declared.has(match[1]!)) found.push({ file, line: lineAt(text, match.index), text: match[1]! });
  }
  return found;
}

/** The stylesheet parts of a source, each with its offset: a .css file whole; a .vue file's style
 *  blocks and static style attributes. Everything else in the text is blanked out. */
export function styleText(file: string, text: string): string {
  if (file.endsWith(".css")) return text;
  if (!file.endsWith(".vue")) return "";
  const kept = text.replace(/[^\n]/g, " ").split("");
  const keep = (from: number, to: number) => {
    for (let i = from; i < to; i++) kept[i] = text[i]!;
  };
  for (const block of text.matchAll(/<style\b[^>]*>([\s\S]*?)<\/style>/g)) {
    const start = block.index + block[0].indexOf(">") + 1;
    keep(start, start + block[1]!.length);
  }
  // A static attribute is one declaration block of its own.
  for (const attribute of text.matchAll(/(?<![:\w-])style="([^"]*)"/g)) {
    const start = attribute.index + attribute[0].indexOf('"');
    kept[start] = "{";
    keep(start + 1, start + 1 + attribute[1]!.length);
    kept[start + 1 + attribute[1]!.length] = "}";
  }
  return kept.join("");
}

/** Every colour written as a value (hex, a colour function, a named colour) in a declaration. */
export function colourLiterals(file: string, text: string): StyleFinding[] {
  const css = withoutComments(styleText(file, text));
  const found: StyleFinding[] = [];
  // The innermost braces hold declarations; selectors and at-rule preludes stay outside them.
  for (const block of css.matchAll(/\{([^{}]*)\}/g)) {
    const body = block[1]!;
    const offset = block.index + 1;
    for (const declaration of body.matchAll(/[\w-]+\s*:([^;]*)/g)) {
      const value = declaration[1]!;
      const valueOffset = offset + declaration.index + declaration[0].length - value.length;
      for (const pattern of [hexColour, colourFunction, namedColours]) {
        for (const match of value.matchAll(pattern)) {
          found.push({ file, line: lineAt(css, valueOffset + match.index), text: match[0] });
        }
      }
    }
  }
  return found;
}
