#!/bin/sh
# The demo's stand-in for a runtime's own installer: it notes on drive C: of the simulated
# machine how it was started (its file name, then each argument in brackets) and succeeds.
machine=${CORRIMAND_MACHINE:-$HOME/.local/share/corrimand/machine}
mkdir -p "$machine/drive" || exit 1
{
    printf '%s' "${0##*/}"
    for argument in "$@"; do
        printf ' [%s]' "$argument"
    done
    printf '\n'
} >>"$machine/drive/demo-installers.log" || exit 1
exit 0
