import { describe, expect, it } from "vitest";
import { DEFAULT_DOCUMENT_TYPES, DOCUMENT_TYPE_KEYS, currentDocument, documentSlotStatus } from "./documents";

describe("document slots", () => {
  it.each([
    [{ uploadStatus: "uploaded", local: null }, "uploaded"],
    [{ uploadStatus: "failed", local: null }, "failed"],
    [{ uploadStatus: "pending", local: { attempts: 5, lastError: "x" } }, "failed"],
    [{ uploadStatus: "pending", local: { attempts: 4, lastError: null } }, "device"],
    [{ uploadStatus: "pending", local: null }, "elsewhere"],
  ] as const)("%j shows %s", (document, status) => {
    expect(documentSlotStatus(document, true)).toBe(status);
  });

  it("tells a required empty slot from an optional one", () => {
    expect(documentSlotStatus(null, true)).toBe("required");
    expect(documentSlotStatus(null, false)).toBe("empty");
  });

  it("takes the live document updated last", () => {
    const docs = [
      { id: "a", typeKey: "passport", deletedAt: null, updatedAt: "2026-01-02T00:00:00.000Z" },
      {
        id: "b",
        typeKey: "passport",
        deletedAt: "2026-01-04T00:00:00.000Z",
        updatedAt: "2026-01-04T00:00:00.000Z",
      },
      { id: "c", typeKey: "passport", deletedAt: null, updatedAt: "2026-01-03T00:00:00.000Z" },
      { id: "d", typeKey: "photo", deletedAt: null, updatedAt: "2026-01-05T00:00:00.000Z" },
    ];
    expect(currentDocument(docs, "passport")?.id).toBe("c");
    expect(currentDocument(docs, "visa")).toBeNull();
  });

  it("ships the built-in types in order", () => {
    expect(DEFAULT_DOCUMENT_TYPES.map((type) => type.key)).toEqual([...DOCUMENT_TYPE_KEYS]);
  });
});
