/*
 * Joins a project's instruction files into one text for the prompt, spending a single time budget
 * and a single character budget across all of them. `ler` supplies the normal deadline and a
 * reader for remote files, and `lerParaTeste` does the work. A local project is opened once and
 * its reader serves every file, while a remote or network one goes through the reader passed in.
 * Each text is checked, redacted and cut before it becomes a block, and only then is its name
 * reported.
 */
#include "core/ferramentas/regras_do_plano.h"

#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/indice/leitor_referencias_local.h"
#include "core/indice/mencoes_do_projeto.h"
#include "core/texto/redator.h"

using namespace Qt::StringLiterals;

QStringList RegrasDoPlano::arquivos() {
    return {u"AGENTS.md"_s,
            u"CLAUDE.md"_s,
            u".cursorrules"_s,
            u".github/copilot-instructions.md"_s,
            u".lumora/LUMORA.md"_s,
            u"LUMORA.md"_s};
}

// `mencoes` is captured by reference, so it must stay alive until the returned task has finished.
QCoro::Task<QString> RegrasDoPlano::ler(AnfitriaoDasMencoes& mencoes, std::optional<Projeto> projeto,
                                        QString conversaId, std::function<void(QString)> aoLer,
                                        bool incluirAgents) {
    LeitorRemoto remoto = [&mencoes](Projeto p, QString conversa, QString caminho) {
        return MencoesDoProjeto::ler(mencoes, std::move(p), std::move(conversa), std::move(caminho));
    };
    co_return co_await lerParaTeste(std::move(projeto), std::move(conversaId), std::move(aoLer),
                                    incluirAgents, kPrazoMs, std::move(remoto));
}

QCoro::Task<QString> RegrasDoPlano::lerParaTeste(std::optional<Projeto> projeto, QString conversaId,
                                                 std::function<void(QString)> aoLer, bool incluirAgents,
                                                 qint64 prazoMs, LeitorRemoto lerRemoto) {
    if (!projeto || conversaId.trimmed().isEmpty()) co_return QString();
    const qint64 inicioUs = relogio::agoraUs();
    // With 5,000 ms allowed and 4,999,500 µs spent, (500 + 999) / 1000 leaves 1 ms; with all of it
    // spent, 999 / 1000 gives 0.
    auto passouUs = [inicioUs] { return relogio::agoraUs() - inicioUs; };
    // Milliseconds left, rounded up so that the last fraction still counts as time.
    auto restanteMs = [&] { return (prazoMs * 1000 - passouUs() + 999) / 1000; };

    std::optional<LeitorLocalDeReferencias> leitor;
    // For remote and network projects `leitor` stays empty, and that is what selects `lerRemoto`
    // in the loop.
    if (!projeto->remoto() && !projeto->naRede()) {
        try {
            const qint64 resta = restanteMs();
            if (resta <= 0) throw std::runtime_error("rules_timeout");
            // Named values (see core/base/gcc12.h).
            QCoro::Task<LeitorLocalDeReferencias> abertura = LeitorLocalDeReferencias::abrir(projeto->caminho);
            auto aberto = co_await espera_com_prazo::comPrazo(std::move(abertura), resta);
            if (!aberto) co_return QString();
            leitor = std::move(*aberto);
        } catch (...) {
            co_return QString();
        }
    }

    QStringList blocos;
    qsizetype usados = 0;
    for (const QString& nome : arquivos()) {
        if (nome == u"AGENTS.md" && !incluirAgents) continue;
        if (passouUs() >= prazoMs * 1000) break;
        QString texto;
        try {
            const qint64 resta = restanteMs();
            if (resta <= 0) throw std::runtime_error("rules_timeout");
            QCoro::Task<QString> leitura =
                leitor ? leitor->ler(nome) : lerRemoto(*projeto, conversaId, nome);
            std::optional<QString> lido = co_await espera_com_prazo::comPrazo(std::move(leitura), resta);
            if (!lido) continue;
            texto = std::move(*lido);
        } catch (...) {
            continue;
        }
        if (texto.contains(QChar(u'\0')) || texto.contains(QChar(u'\uFFFD'))) continue;
        // Redaction comes before the cut, so that a secret lying across the limit is still seen
        // whole.
        texto = RedatorDeSegredos::redigir(texto);
        if (restanteMs() <= 0) continue;
        if (texto.trimmed().isEmpty()) continue;
        const QString cabecalho = u"# "_s + nome + u" deste projeto\n"_s;
        // The reserve of 40 leaves room for the 36-character cut mark, which is added after
        // `left`: even a last file cut to the remaining space ends at 47,996 characters.
        qsizetype espaco = kCaracteres - kReserva - usados - cabecalho.size();
        if (espaco <= 0) break;
        espaco = std::min(espaco, kPorArquivo);
        if (texto.size() > espaco) texto = texto.left(espaco) + u"\n[REGRA PARCIAL: LIMITE DE CONTEXTO]"_s;
        blocos << cabecalho + texto;
        // The 2 stands for the blank line that `join` puts between blocks.
        usados += cabecalho.size() + texto.size() + 2;
        if (aoLer) aoLer(nome);
    }
    co_return blocos.join(u"\n\n"_s);
}
