import { screen } from "@testing-library/react";
import { expect, it, vi } from "vitest";
import { setTravelerRepositoryForTests } from "../../ui/features/travelers/repository";
import { openLocalRepository, seedTravelers } from "../../ui/features/travelers/testing";
import { renderRoutes, signedInAs } from "../../ui/shell/testing";
import { median, report } from "../report";

vi.mock("../../ui/core/sync", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../ui/core/sync")>()),
  startSyncLoop: () => () => {},
}));

const TRAVELERS = 20_000;
const FIRST = [
  "محمد",
  "أحمد",
  "فاطمة",
  "خالد",
  "سارة",
  "عمر",
  "ليلى",
  "يوسف",
  "مريم",
  "حسن",
  "زينب",
  "علي",
];
const LAST = [
  "الحلبي",
  "الشامي",
  "العلي",
  "حداد",
  "الخطيب",
  "النجار",
  "السيد",
  "قاسم",
  "درويش",
  "منصور",
];
const QUERIES = [
  "احمد",
  "فاطمه الحلبي",
  "0944",
  "n0012",
  "محمد علي",
  "زينب",
  "ي",
  "غير موجود",
  "درويش سارة",
  "n01999",
];

it("searches and lists 20,000 travellers", async () => {
  const { raw, repository } = await openLocalRepository();
  // Seeding goes around the repository; the capture triggers are off while it runs.
  await raw.execute("UPDATE _sync_state SET applying = 1");
  for (let from = 0; from < TRAVELERS; from += 2000)
    await seedTravelers(
      raw,
      2000,
      (i) => {
        const n = from + i;
        return `${FIRST[n % FIRST.length]} ${FIRST[(n * 7) % FIRST.length]} ${LAST[(n * 3) % LAST.length]}`;
      },
      from,
    );
  await raw.execute("UPDATE _sync_state SET applying = 0");

  const times: number[] = [];
  for (let round = 0; round < 3; round++) {
    for (const q of QUERIES) {
      const started = performance.now();
      await repository.search(q, 1, 50);
      times.push(performance.now() - started);
    }
  }
  report(
    `local search over ${TRAVELERS} travellers, median: ${median(times).toFixed(1)} ms`,
  );

  setTravelerRepositoryForTests(repository);
  signedInAs(["*"]);
  const started = performance.now();
  renderRoutes("/travelers");
  await screen.findByText(/صفحة 1 من 400/, undefined, { timeout: 60_000 });
  report(
    `first page of the list rendered: ${(performance.now() - started).toFixed(0)} ms`,
  );
  expect(screen.getAllByRole("row")).toHaveLength(51);
});
