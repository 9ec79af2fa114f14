# Reads ctest's output (with --repeat until-pass) and prints, by `modo`:
#   segunda  the suites that failed and then passed on a later try, one per line;
#   trechos  each failed try's name ("--- <suite>") and its telling lines.
# A try's result is the text after the suite's name on its "Test #N: <suite> ....  <result>"
# line: a name that holds "Exception" or "Failed" is no failure.

function resultado(linha, nome) {
    return substr(linha, index(linha, nome) + length(nome))
}

/ Test +#[0-9]+: / {
    nome = ""
    for (i = 1; i <= NF; i++)
        if ($i ~ /^#[0-9]+:$/) { nome = $(i + 1); break }
    r = resultado($0, nome)
    falha = r ~ /\*\*\*|Not Run/
    if (modo == "segunda") {
        if (falha) falhou[nome] = 1
        else if (r ~ / Passed /) passou[nome] = 1
    } else {
        dentro = falha
        if (falha) { linhas = 0; print "--- " nome }
    }
    next
}

modo == "trechos" && /^ +Start +[0-9]+: / { dentro = 0; next }

modo == "trechos" && dentro && linhas < 40 &&
    /Failure|Expected|Which is|Value of|Actual|  Hint|rror|FAILED|Sanitizer|\.cpp:[0-9]/ {
    print "  " substr($0, 1, 400)
    linhas++
}

END {
    if (modo == "segunda")
        for (n in falhou)
            if (n in passou) print "  " n
}
