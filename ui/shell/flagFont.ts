import flagFontUrl from "country-flag-emoji-polyfill/dist/TwemojiCountryFlags.woff2?url";

export const FLAG_FONT_FAMILY = "Twemoji Country Flags";

// Regional indicators plus the tag characters of sub-national flags.
const FLAG_RANGES =
  "U+1F1E6-1F1FF, U+1F3F4, U+E0062-E0063, U+E0065, U+E0067, U+E006C, U+E006E, U+E0073-E0074, U+E0077, U+E007F";

/** True when the emoji paints with colour on a 1×1 canvas. */
function paintsInColour(context: CanvasRenderingContext2D, emoji: string): boolean {
  context.clearRect(0, 0, 1, 1);
  context.fillText(emoji, -4, 4);
  const [red, green, blue, alpha] = context.getImageData(0, 0, 1, 1).data;
  return alpha > 0 && !(red === green && green === blue);
}

/** Platforms that draw colour emoji but no country flags (Windows) get the bundled flag font. */
export function platformLacksFlags(): boolean {
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = 1;
  let context: CanvasRenderingContext2D | null;
  try {
    context = canvas.getContext("2d", { willReadFrequently: true });
  } catch {
    return false;
  }
  if (!context) return false;
  context.font = "16px sans-serif";
  context.textBaseline = "middle";
  return paintsInColour(context, "😊") && !paintsInColour(context, "🇸🇾");
}

export function registerFlagFontIfNeeded(): void {
  if (typeof FontFace === "undefined" || !platformLacksFlags()) return;
  const face = new FontFace(FLAG_FONT_FAMILY, `url(${flagFontUrl}) format("woff2")`, {
    unicodeRange: FLAG_RANGES,
    display: "swap",
  });
  document.fonts.add(face);
}
