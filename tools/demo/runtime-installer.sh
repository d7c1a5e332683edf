#!/bin/sh
# The demo's stand-in for a runtime's own installer: it notes on drive C: of the simulated
# machine how it was started (its file name, then each argument in brackets) and succeeds.
# When C:\demo-restart.txt names its file name on a line, it takes that line away and ends
# with 3010 (success, but a restart must come before anything else is installed), as a
# runtime does when files it replaces are in use; the run after the restart succeeds.
# When C:\demo-exit.txt holds a line "<file name> <code>", it ends with that code (0 to 255),
# as a runtime's installer does when it fails.
machine=${CORRIMAND_MACHINE:-$HOME/.local/share/corrimand/machine}
mkdir -p "$machine/drive" || exit 1
name=${0##*/}
{
    printf '%s' "$name"
    for argument in "$@"; do
        printf ' [%s]' "$argument"
    done
    printf '\n'
} >>"$machine/drive/demo-installers.log" || exit 1
exits=$machine/drive/demo-exit.txt
if [ -f "$exits" ]; then
    while read -r file code; do
        if [ "$file" = "$name" ]; then
            exit "$code"
        fi
    done <"$exits"
fi
restarts=$machine/drive/demo-restart.txt
if [ -f "$restarts" ] && grep -qxF -- "$name" "$restarts"; then
    grep -vxF -- "$name" "$restarts" >"$restarts.new"
    mv -f "$restarts.new" "$restarts" || exit 1
    # 3010 keeps its low 8 bits in a process exit status here.
    exit 194
fi
exit 0
