# Prints "command<TAB>file:line" for each program a bash script calls by name:
# the first word of every simple command (after assignments and the prefixes
# that run another program), and the names probed with "command -v". Quoted
# text, comments and here-documents are left out, and so are the script's own
# functions. Crude by design: it reads the way these scripts are written.
function emit(word) {
    if (word ~ /^[A-Za-z0-9_][A-Za-z0-9_.+-]*$/ && word !~ /^[QV]+$/ && word !~ /\.\./ && !(word in functions))
        printf "%s\t%s:%d\n", word, FILENAME, FNR
}
# The $(...) parts of a double-quoted text, each to its closing parenthesis,
# themselves unquoted; $((...)) is arithmetic.
function substitutions(text,    out, at, depth, j, c, saved) {
    out = ""
    while ((at = index(text, "$(")) > 0) {
        depth = 0
        for (j = at + 1; j <= length(text); j++) {
            c = substr(text, j, 1)
            if (c == "(") depth++
            else if (c == ")" && --depth == 0) break
        }
        if (substr(text, at + 2, 1) != "(") {
            saved = quote
            out = out " ; " unquoted(substr(text, at + 2, j - at - 2))
            quote = saved
        }
        text = substr(text, j + 1)
    }
    return out
}
# The line without its arithmetic, ((...)) and $((...)), however nested.
function arithmetic_removed(text,    at, depth, j, c) {
    while ((at = index(text, "((")) > 0) {
        depth = 0
        for (j = at; j <= length(text); j++) {
            c = substr(text, j, 1)
            if (c == "(") depth++
            else if (c == ")" && --depth == 0) break
        }
        if (at > 1 && substr(text, at - 1, 1) == "$") at--
        text = substr(text, 1, at - 1) " " substr(text, j + 1)
    }
    return text
}
# The line with each quoted text as " Q "; the commands that double-quoted ones
# substitute go to substituted, and a text still open at the end sets quote.
function unquoted(text,    out, i, c, state, body, depth) {
    out = ""; state = ""; body = ""
    for (i = 1; i <= length(text); i++) {
        c = substr(text, i, 1)
        if (state == "") {
            if (c == "\\") { out = out substr(text, i, 2); i++ }
            else if (c == "#" && (i == 1 || substr(text, i - 1, 1) ~ /[[:space:]]/)) break
            else if (c == "'" || c == "\"") { state = c; body = "" }
            else out = out c
        } else if (state == "'") {
            if (c == "'") { out = out " Q "; state = "" } else body = body c
        } else {
            if (c == "$" && substr(text, i + 1, 1) == "(") {
                for (depth = 0; i <= length(text); i++) {
                    c = substr(text, i, 1)
                    body = body c
                    if (c == "(") depth++
                    else if (c == ")" && --depth == 0) break
                }
            } else if (c == "\\") { body = body substr(text, i, 2); i++ }
            else if (c == "\"") { out = out " Q "; substituted = substituted substitutions(body); state = "" }
            else body = body c
        }
    }
    quote = state
    if (state == "\"") { out = out " Q "; substituted = substituted substitutions(body) }
    return out
}
# Emits the words of a line in command position; start says whether the next
# word is in one, and carries over a continued line.
function words_scanned(line,    n, words, i, w) {
    gsub(/"/, " ", line)
    gsub(/\$\(|`|&&|\|\||[;|&(){}!]/, " ; ", line)
    n = split(line, words, /[[:space:]]+/)
    for (i = 1; i <= n; i++) {
        w = words[i]
        if (w == "") continue
        if (w == ";") { start = 1; continue }
        if (!start) {
            if (probe && w !~ /^-/) { emit(w); probe = 0 }
            continue
        }
        if (w ~ /^[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?\+?=/) continue      # an assignment before a command
        if (w ~ /^(then|do|else|elif|if|while|until|time|exec|in|case|esac|fi|done|\[\[|\]\])$/) continue
        if (w ~ /^(command|type|hash)$/) { probe = 1; start = 0; continue }
        if (w ~ /^(for|select|local|declare|export|readonly|unset|read|mapfile|set|shift|case)$/) { start = 0; continue }
        if (w ~ /^(sudo|env|nice|taskset|timeout|xvfb-run|setsid|stdbuf)$/) { emit(w); continue }
        if (w ~ /^-/ || w ~ /^[0-9]+$/) continue                        # an option of such a prefix
        emit(w)
        start = 0
    }
    probe = 0
}
FNR == 1 { heredoc = ""; quote = ""; array = continued = 0; delete functions; file = FILENAME
    while ((getline text < file) > 0)
        if (match(text, /^[[:space:]]*[A-Za-z_][A-Za-z0-9_-]*\(\)/)) {
            name = substr(text, RSTART, RLENGTH - 2); gsub(/[[:space:]]/, "", name); functions[name] = 1
        }
    close(file)
}
heredoc != "" { if ($0 ~ "^[[:space:]]*" heredoc "$") heredoc = ""; next }
{
    line = $0
    if (!continued) start = 1
    continued = line ~ /\\$/
    if (array) {                               # the items of an array assignment
        if (!match(line, /\)/)) next
        line = substr(line, RSTART + 1); array = 0
    }
    if (quote != "") line = quote line         # a quoted text begun on an earlier line
    if (match(line, /<<-?[[:space:]]*['"]?[A-Za-z_]+['"]?/)) {
        heredoc = substr(line, RSTART, RLENGTH); sub(/^<<-?[[:space:]]*['"]?/, "", heredoc); sub(/['"]$/, "", heredoc)
    }
    substituted = ""
    line = unquoted(line)
    line = arithmetic_removed(line)
    sub(/^[[:space:]]*[^[:space:]()$]+\)/, "", line)   # a case pattern
    gsub(/[A-Za-z_][A-Za-z0-9_]*\+?=\([^)]*\)/, " V ", line)   # name=(items)
    if (match(line, /[A-Za-z_][A-Za-z0-9_]*\+?=\(/)) { line = substr(line, 1, RSTART - 1); array = 1 }
    gsub(/\$\{[^}]*\}/, " V ", line)            # ${...}, which may hold "#" and quotes
    words_scanned(line)
    if (substituted != "") { saved = start; start = 1; words_scanned(substituted); start = saved }
}

