#!/usr/bin/env bash
# Runs a command while the processors are kept out of deep idle (/dev/cpu_dma_latency held at 0, as latency
# benchmarks do), so that a figure measures our software rather than how long an idle virtual processor takes
# to wake. Without the right to hold it (not root), the command runs as it is.
set -euo pipefail
if [ -w /dev/cpu_dma_latency ]; then
  # The request lasts while the device stays open: a small process holds it until the command ends.
  python3 -c 'import os, signal, struct; fd = os.open("/dev/cpu_dma_latency", os.O_WRONLY); os.write(fd, struct.pack("i", 0)); signal.pause()' &
  holder=$!
  trap 'kill $holder 2>/dev/null || true' EXIT
  echo "# processors held out of deep idle while measuring (/dev/cpu_dma_latency 0)"
else
  echo "# processors left to their usual idle states (/dev/cpu_dma_latency not writable)"
fi
"$@"
