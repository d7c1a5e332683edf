#!/bin/sh
# A program of the demo suite, laid by its package: it notes on drive C: of the simulated
# machine how it was started (its file name, then each argument in brackets) and ends.
# When DEMO_KEEP_RUNNING names its file name it keeps running until it is ended, as a
# program the user left open does, so that an installation finds its file in use.
machine=${CORRIMAND_MACHINE:-$HOME/.local/share/corrimand/machine}
name=${0##*/}

# Appends a line to a log, never through a link: the log is written anew under a fresh name
# beside it and renamed over it, which replaces a link standing at its name (symbolic, or a
# second name of another file) instead of writing to the file it leads to; a link's target is
# not read either. The folder is locked meanwhile, so that programs running at once keep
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
append_line "$machine/drive/demo-programs.log" "$line" || exit 1
if [ -n "${DEMO_KEEP_RUNNING:-}" ] && [ "$DEMO_KEEP_RUNNING" = "$name" ]; then
    # The shell keeps reading this file while it waits: the file stays in use.
    while :; do
        sleep 1
    done
fi
exit 0
