#!/bin/sh
# A program of the demo suite, laid by its package: it notes on drive C: of the simulated
# machine how it was started (its file name, then each argument in brackets) and ends.
# When DEMO_KEEP_RUNNING names its file name it keeps running until it is ended, as a
# program the user left open does, so that an installation finds its file in use.
machine=${CORRIMAND_MACHINE:-$HOME/.local/share/corrimand/machine}
name=${0##*/}
{
    printf '%s' "$name"
    for argument in "$@"; do
        printf ' [%s]' "$argument"
    done
    printf '\n'
} >>"$machine/drive/demo-programs.log" || exit 1
if [ -n "${DEMO_KEEP_RUNNING:-}" ] && [ "$DEMO_KEEP_RUNNING" = "$name" ]; then
    # The shell keeps reading this file while it waits: the file stays in use.
    while :; do
        sleep 1
    done
fi
exit 0
