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
