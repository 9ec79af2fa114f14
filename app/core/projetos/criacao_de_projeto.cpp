/*
 * Checks a project name, makes one folder for it and optionally runs "git init" there. The outcome
 * travels in one result: `erro` means no folder was made, while `avisoDoGit` reports a git problem
 * beside a folder that stays.
 */
#include "core/projetos/criacao_de_projeto.h"

#include "core/nucleo/git.h"
#include "core/texto/idioma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace criacao_de_projeto {

namespace {

// git's own words, its first line, at most 300 characters.
QString primeiraLinha(const QByteArray& bytes) {
    // Trimming before the cut skips leading blank lines, which would otherwise yield an empty
    // first line.
    QString texto = QString::fromUtf8(bytes).trimmed();
    texto = texto.section(u'\n', 0, 0).trimmed();
    return texto.size() > 300 ? texto.left(300) + u"…"_s : texto;
}

} // namespace

// The checks run on a trimmed copy, so a caller that goes on to use the name has to trim it too,
// as `criar` does.
QString problemaDoNome(const QString& bruto) {
    const QString nome = bruto.trimmed();
    if (nome.isEmpty()) return idioma::t(u"Dê um nome ao projeto."_s);
    if (nome == u"."_s || nome == u".."_s) return idioma::t(u"Esse nome não serve para uma pasta."_s);
    for (const QChar c : nome)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return idioma::t(u"O nome não pode ter barras nem caracteres de controle."_s);
    // The limit is on encoded bytes, not characters: in UTF-8, 85 "€" signs take 255 bytes and
    // pass, 86 take 258 and do not.
    if (QFile::encodeName(nome).size() > 255) return idioma::t(u"O nome é comprido demais para uma pasta."_s);
    return {};
}

QCoro::Task<ResultadoDaCriacao> criar(QString pai, QString nome, bool iniciarGit) {
    ResultadoDaCriacao r;
    nome = nome.trimmed();
    r.erro = problemaDoNome(nome);
    if (!r.erro.isEmpty()) co_return r;
    const QFileInfo infoDoPai(pai);
    if (pai.isEmpty() || !infoDoPai.isDir()) {
        r.erro = idioma::t(u"A pasta onde criar o projeto não existe."_s);
        co_return r;
    }
    // The name holds no separator and is neither "." nor "..", so cleaning the path cannot move it
    // out of the parent.
    const QString caminho = QDir::cleanPath(infoDoPai.absoluteFilePath() + u'/' + nome);
    // One folder, made here or refused: mkdir(2) never follows a link planted under the name
    // and fails on anything already there.
    if (::mkdir(QFile::encodeName(caminho).constData(), 0755) != 0) {
        // `errno` is saved at once, because the calls that build the message may overwrite it.
        const int e = errno;
        r.erro = e == EEXIST ? idioma::t(u"Já existe algo com esse nome nessa pasta."_s)
                             : idioma::t(u"Não consegui criar a pasta: {x}"_s)
                                   .replace(u"{x}"_s, QString::fromLocal8Bit(std::strerror(e)));
        co_return r;
    }
    // Set before git runs, so a failed init still reports the folder.
    r.caminho = caminho;
    if (!iniciarGit) co_return r;
    nucleo::PedidoGit pedido;
    pedido.argumentos = {u"init"_s, u"--quiet"_s};
    pedido.pasta = caminho;
    pedido.limites = nucleo::Limites{64 * 1024, 30'000};
    const nucleo::ResultadoGit git = co_await nucleo::executarGit(std::move(pedido));
    if (git.falha == nucleo::FalhaDoGit::ausente) {
        r.avisoDoGit = idioma::t(u"O git não está instalado: a pasta foi criada sem repositório."_s);
    } else if (!git.ok() || git.codigo != 0) {
        // A process that never started has no output of its own, so the start error takes
        // precedence over git's stderr.
        const QString motivo = !git.erroDeInicio.isEmpty() ? git.erroDeInicio : primeiraLinha(git.erro);
        r.avisoDoGit =
            idioma::t(u"A pasta foi criada, mas o git init falhou: {x}"_s).replace(u"{x}"_s, motivo);
    } else {
        r.git = true;
    }
    co_return r;
}

} // namespace criacao_de_projeto
