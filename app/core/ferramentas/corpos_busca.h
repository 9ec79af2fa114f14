#pragma once

// The search bodies: lines that contain a text or match an expression (grep on an SSH
// host, ripgrep here, else a walker through the project's file operations), and files
// whose name or path matches a glob (find on an SSH host, else the registry's search).

#include <QString>

class Ferramentas;

namespace corpos_busca {

void registrar(Ferramentas& executor);

} // namespace corpos_busca

namespace ferramentas {

// "timeout 60 grep -rnI" + E|F + [i] + " --exclude-dir=…" + [" --include=…"] + " -- '…' . 2>/dev/null | head
// -n N".
QString comandoDeBuscaNoServidor(bool diferenciarMaiusculas, qint64 limite, const QString& padraoArquivo,
                                 bool regex, const QString& texto);

struct GlobParaFind {
    QString padrao;
    QString pasta;
    bool caminhoInteiro = false;
};
// "src/**/*.dart" searches ./src for names *.dart; "**/test/*_test.dart" searches . for
// paths */test/*_test.dart.
GlobParaFind traduzirGlobParaFind(const QString& padrao);
QString comandoDeEncontrarNoServidor(const QString& padrao);

// The part of `caminho` after `pasta` + "/" (backslashes read as "/"), else `caminho`.
QString relativoNaBuscaParaTeste(const QString& caminho, const QString& pasta);

} // namespace ferramentas
