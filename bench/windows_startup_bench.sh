#!/usr/bin/env bash
# The start of the Windows program under wine, to the sign-in page (a new client) and to the chat list
# (a saved session), against the bare Qt window built for Windows, started under wine in the same run
# (scripts/windows-check --bench). Each case is started five times, each start after one of the
# floor; the medians are compared and the spread of the repetitions printed. Prints "skipped: …" where
# there is no Windows program.
exec "@PROJECT_SOURCE_DIR@/scripts/windows-check" --bench
