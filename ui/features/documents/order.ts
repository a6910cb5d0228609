export interface SortChange {
  id: string;
  sort: number;
}

/**
 * The two updates that move row `at` one place up (-1) or down (+1): the rows exchange their `sort`; when
 * both hold the same value the moved row goes one past its neighbour. Values never go below 0.
 */
export function moveSorts(
  rows: readonly { id: string; sort: number }[],
  at: number,
  direction: -1 | 1,
): SortChange[] {
  const moved = rows[at];
  const neighbour = rows[at + direction];
  if (!moved || !neighbour) return [];
  const movedSort = moved.sort === neighbour.sort ? neighbour.sort + direction : neighbour.sort;
  return [
    { id: moved.id, sort: Math.max(0, movedSort) },
    { id: neighbour.id, sort: Math.max(0, moved.sort) },
  ];
}
