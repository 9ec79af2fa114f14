#include "ui/projeto/execucoes_do_projeto.h"

#include "core/nucleo/cerca.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace LeitorLcov {

QList<CoberturaArquivo> analisar(const QString& texto) {
    static const QRegularExpression quebras(u"[\r\n]+"_s);
    QList<CoberturaArquivo> lista;
    QString caminho;
    int encontradas = 0, cobertas = 0;
    const auto numero = [](QStringView resto) {
        bool ok = false;
        const int n = resto.trimmed().toInt(&ok);
        return ok ? n : 0;
    };
    for (const QString& linha : texto.split(quebras, Qt::SkipEmptyParts)) {
        if (linha.startsWith(u"SF:"))
            caminho = linha.mid(3).trimmed();
        else if (linha.startsWith(u"LF:"))
            encontradas = numero(QStringView(linha).mid(3));
        else if (linha.startsWith(u"LH:"))
            cobertas = numero(QStringView(linha).mid(3));
        else if (linha == u"end_of_record" && !caminho.isEmpty()) {
            lista.append(CoberturaArquivo{caminho, encontradas, cobertas});
            caminho.clear();
            encontradas = cobertas = 0;
        }
    }
    return lista;
}

} // namespace LeitorLcov

namespace execucoes_do_projeto {

std::optional<double> percentual(const QList<CoberturaArquivo>& lista) {
    qint64 total = 0, cobertas = 0;
    for (const CoberturaArquivo& a : lista) {
        total += a.encontradas;
        cobertas += a.cobertas;
    }
    if (total == 0) return std::nullopt;
    return double(cobertas) * 100.0 / double(total);
}

double percentualDoArquivo(const CoberturaArquivo& arquivo) {
    return arquivo.encontradas == 0 ? 0.0 : double(arquivo.cobertas) * 100.0 / double(arquivo.encontradas);
}

bool coberturaAtual(std::optional<qint64> modificadoEmMs, bool semConversa, const std::optional<Tarefa>& execucao,
                    qint64 agoraMs) {
    if (semConversa) return true;
    if (!execucao || !modificadoEmMs) return false;
    const qint64 fim = execucao->fim.value_or(agoraMs);
    return *modificadoEmMs >= execucao->inicio - 2'000 && *modificadoEmMs <= fim + 5'000;
}

std::optional<Tarefa> ultimaExecucao(const QList<Tarefa>& daConversaMaisNovasPrimeiro, const QString& pasta) {
    const QString alvo = QDir::cleanPath(pasta);
    for (const Tarefa& t : daConversaMaisNovasPrimeiro) {
        const QString onde = t.pastaDeTrabalho.trimmed();
        if (!onde.isEmpty() && QDir::cleanPath(onde) == alvo) return t;
    }
    return std::nullopt;
}

QList<CoberturaArquivo> lerCobertura(const QString& pasta, bool semConversa, const std::optional<Tarefa>& execucao) {
    try {
        const nucleo::Cerca cerca(pasta);
        const QString relativo = u"coverage/lcov.info"_s;
        if (!cerca.existe(relativo)) return {};
        const QFileInfo info(cerca.absoluto(relativo));
        const QDateTime quando = info.lastModified();
        const std::optional<qint64> ms = quando.isValid() ? std::optional(quando.toMSecsSinceEpoch()) : std::nullopt;
        if (!coberturaAtual(ms, semConversa, execucao, QDateTime::currentMSecsSinceEpoch())) return {};
        // More than 5 MiB is refused by the read itself, never cut.
        return LeitorLcov::analisar(QString::fromUtf8(cerca.ler(relativo, kMaiorLcov)));
    } catch (...) {
        return {};
    }
}

} // namespace execucoes_do_projeto
