import { describe, expect, it, vi } from "vitest";
import { formatSize } from "./format";
import { moveSorts } from "./order";
import { mimeOf, prepareFile, scaledSize } from "./prepare";

const MB = 1024 * 1024;
const fileOf = (name: string, type: string, size: number) => new File([new Uint8Array(size)], name, { type });
const jpeg = (size: number) => async () => new Blob([new Uint8Array(size)], { type: "image/jpeg" });

describe("file preparation rules", () => {
  it.each([
    ["scan.PDF", "", "application/pdf"],
    ["photo.JPG", "", "image/jpeg"],
    ["x.jpeg", "application/octet-stream", "image/jpeg"],
    ["image", "image/webp", "image/webp"],
    ["named.pdf", "image/png", "image/png"],
    ["IMG_1.heic", "image/heic", null],
    ["notes.txt", "text/plain", null],
    ["archive.pdf.zip", "", null],
  ])("%s declared %j is %s", (name, declared, mime) => {
    expect(mimeOf(name, declared)).toBe(mime);
  });

  it.each([
    [4000, 3000, 1600, 1200],
    [1200, 900, 1200, 900],
    [1600, 1000, 1600, 1000],
    [3201, 1000, 1600, 500],
    [10000, 2, 1600, 1],
  ])("an image of %i×%i is stored at %i×%i", (width, height, w, h) => {
    expect(scaledSize(width, height)).toEqual({ width: w, height: h });
  });

  it("keeps a PDF byte for byte and re-encodes every image as JPEG", async () => {
    const bytes = new Uint8Array([37, 80, 68, 70, 1, 2, 3]);
    const shrink = vi.fn(jpeg(10));
    const fromPdf = await prepareFile(new File([bytes], "scan.PDF"), shrink);
    expect(fromPdf).toEqual({ bytes, mime: "application/pdf" });
    expect(shrink).not.toHaveBeenCalled();
    const camera = fileOf("camera.png", "image/png", 20 * MB);
    const fromImage = await prepareFile(camera, shrink);
    expect(shrink).toHaveBeenCalledWith(camera);
    expect([fromImage.mime, fromImage.bytes.byteLength]).toEqual(["image/jpeg", 10]);
  });

  it.each([
    ["a PDF over 8 MB", fileOf("big.pdf", "application/pdf", 9 * MB), jpeg(1), "الملف أكبر من 8 ميغا", 4000],
    [
      "an image still over 8 MB",
      fileOf("a.png", "image/png", 1),
      jpeg(8 * MB + 1),
      "الملف أكبر من 8 ميغا",
      4000,
    ],
    [
      "a HEIC photo",
      fileOf("IMG_1.heic", "image/heic", 1),
      jpeg(1),
      "الملف لازم يكون صورة (JPG, PNG, WEBP) أو PDF",
      4000,
    ],
    [
      "an image that cannot be decoded",
      fileOf("broken.jpg", "image/jpeg", 1),
      () => Promise.reject(new Error("decode")),
      "تعذّر تجهيز الصورة",
      5000,
    ],
  ])("refuses %s", async (_, file, shrink, message, toastMs) => {
    await expect(prepareFile(file, shrink)).rejects.toMatchObject({ message, toastMs });
  });
});

describe("type order and sizes", () => {
  const rows = [
    { id: "a", sort: 10 },
    { id: "b", sort: 20 },
    { id: "c", sort: 20 },
    { id: "d", sort: 0 },
  ];
  it.each([
    [
      1,
      -1,
      [
        { id: "b", sort: 10 },
        { id: "a", sort: 20 },
      ],
    ],
    [
      1,
      1,
      [
        { id: "b", sort: 21 },
        { id: "c", sort: 20 },
      ],
    ],
    [
      2,
      -1,
      [
        { id: "c", sort: 19 },
        { id: "b", sort: 20 },
      ],
    ],
    [
      3,
      -1,
      [
        { id: "d", sort: 20 },
        { id: "c", sort: 0 },
      ],
    ],
    [0, -1, []],
  ] as const)("moving row %i by %i gives %j", (at, direction, changes) => {
    expect(moveSorts(rows, at, direction)).toEqual(changes);
  });

  it("never sorts below 0", () => {
    const level = [
      { id: "x", sort: 0 },
      { id: "y", sort: 0 },
    ];
    expect(moveSorts(level, 1, -1)).toEqual([
      { id: "y", sort: 0 },
      { id: "x", sort: 0 },
    ]);
  });

  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1536, "2 KB"],
    [1024 * 1024 - 1, "1024 KB"],
    [1024 * 1024, "1.0 MB"],
    [8 * 1024 * 1024 - 1, "8.0 MB"],
    [2.25 * 1024 * 1024, "2.3 MB"],
  ])("%i bytes read %s", (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});
