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

# Appends a line to a log, never through a link: the log is written anew under a fresh name
# beside it and renamed over it, which replaces a link standing at its name (symbolic, or a
# second name of another file) instead of writing to the file it leads to; a link's target is
# not read either. The folder is locked meanwhile, so that installers running at once keep
# each other's lines.
append_line() {
    (
        flock 9 || exit 1
        new=$(mktemp "$1.XXXXXX") || exit 1
        if [ ! -L "$1" ] && [ -f "$1" ] && [ "$(stat -c %h -- "$1")" = 1 ]; then
            cat -- "$1" >>"$new" || { rm -f -- "$new"; exit 1; }
        fi
        if printf '%s\n' "$2" >>"$new" && chmod 644 "$new" && mv -f -- "$new" "$1"; then
            exit 0
        fi
        rm -f -- "$new"
        exit 1
    ) 9<"${1%/*}"
}

line=$name
for argument in "$@"; do
    line="$line [$argument]"
done
append_line "$machine/drive/demo-installers.log" "$line" || exit 1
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
    # The rest of the list goes to a fresh file beside it, renamed over it: a link at any name
    # there is replaced, never written through.
    rest=$(mktemp "$restarts.XXXXXX") || exit 1
    grep -vxF -- "$name" "$restarts" >>"$rest"
    chmod 644 "$rest" && mv -f -- "$rest" "$restarts" || { rm -f -- "$rest"; exit 1; }
    # 3010 keeps its low 8 bits in a process exit status here.
    exit 194
fi
exit 0
