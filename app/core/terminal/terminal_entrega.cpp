#include "core/terminal/terminal_entrega.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace terminal_entrega {

namespace {

// Carriage-return redraws keep only what the line finally showed; colour codes go.
QString renderizar(const QString& saida) {
    static const QRegularExpression ansi(uR"(\x1B\[[0-?]*[ -/]*[@-~]|\x1B\][^\x07]*\x07)"_s);
    QString texto = saida;
    texto.remove(ansi);
    texto.replace(u"\r\n"_s, u"\n"_s);
    QStringList linhas = texto.split(u'\n');
    for (QString& linha : linhas) {
        const qsizetype cr = linha.lastIndexOf(u'\r');
        if (cr >= 0) linha = linha.mid(cr + 1);
    }
    return linhas.join(u'\n');
}

QString encurtarLinhas(const QString& texto, qsizetype tetoDaLinha) {
    QStringList linhas = texto.split(u'\n');
    for (QString& linha : linhas)
        if (linha.size() > tetoDaLinha) linha = linha.left(tetoDaLinha) + u"…"_s;
    return linhas.join(u'\n');
}

} // namespace

QString recorteParaOModelo(const QString& saida, qsizetype teto, qsizetype tetoDaLinha) {
    const QString texto = encurtarLinhas(renderizar(saida), tetoDaLinha);
    if (texto.size() <= teto) return texto;
    static const QRegularExpression erro(u"error|erro|fail|falh|warn|aviso|exception|traceback|fatal"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    const qsizetype cabeca = teto / 6;
    const qsizetype orcamentoDeErros = teto / 4;
    // The tail first gets half of what the head leaves; the middle it leaves out gives the
    // error lines, and the tail then takes whatever budget remains.
    const qsizetype fimProvavel = (teto - cabeca) / 2;
    const QString meio = texto.mid(cabeca, texto.size() - cabeca - fimProvavel);
    QString erros;
    for (const QString& linha : meio.split(u'\n')) {
        if (!linha.contains(erro)) continue;
        if (erros.size() + linha.size() + 1 > orcamentoDeErros) break;
        erros += linha + u'\n';
    }
    if (!erros.isEmpty()) erros.prepend(u"[linhas de erro/aviso do trecho omitido]\n"_s);
    auto nota = [&](qsizetype omitidos) {
        return u"\n[... "_s + QString::number(omitidos) + u" caracteres omitidos de "_s +
               QString::number(texto.size()) +
               u". Para ler tudo, redirecione a saída para um arquivo e leia trechos dele (ex.: com "
               u"ler_arquivo); não rode o mesmo comando de novo só para ver.]\n"_s;
    };
    const qsizetype fixo = cabeca + nota(texto.size()).size() + erros.size();
    const qsizetype fim = std::max<qsizetype>(0, teto - fixo);
    return texto.left(cabeca) + nota(texto.size() - cabeca - fim) + erros + texto.right(fim);
}

} // namespace terminal_entrega
