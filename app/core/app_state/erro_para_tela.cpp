#include "core/app_state/erro_para_tela.h"

#include "core/diagnostico/falha_de_sync.h"
#include "core/texto/atendimento_textos.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "core/turno/conclusao_tarefa.h"

#include <QRegularExpression>

namespace {

// Whether `palavra` (lower case) occurs in `texto` as a word of its own, in any case. A word
// ends where letters stop and also where a lower-case letter meets an upper-case one, so
// "credenciais" does not count as "rede" nor "temporário" as "tempo", while
// "SocketTimeoutException" and "readTimeout" hold "timeout"; a plural "s" still counts.
bool temPalavra(const QString& texto, const QString& palavra) {
    const auto letra = [&](qsizetype i) { return i >= 0 && i < texto.size() && texto.at(i).isLetter(); };
    const auto minuscula = [&](qsizetype i) { return letra(i) && texto.at(i).isLower(); };
    const auto maiuscula = [&](qsizetype i) { return letra(i) && texto.at(i).isUpper(); };
    // A word begins at `i`: no letter before it, or a case change ("readTimeout",
    // "HTTPTimeout").
    const auto comeca = [&](qsizetype i) {
        return !letra(i - 1) || (minuscula(i - 1) && maiuscula(i)) ||
               (maiuscula(i - 1) && maiuscula(i) && minuscula(i + 1));
    };
    // A word that ended at `fim - 1` ends there: no letter after it, or a case change.
    const auto termina = [&](qsizetype fim) { return !letra(fim) || (minuscula(fim - 1) && maiuscula(fim)); };
    qsizetype de = 0;
    while ((de = texto.indexOf(palavra, de, Qt::CaseInsensitive)) >= 0) {
        const qsizetype fim = de + palavra.size();
        const bool plural = letra(fim) && texto.at(fim).toLower() == u's' && termina(fim + 1);
        if (comeca(de) && (termina(fim) || plural)) return true;
        de = de + 1;
    }
    return false;
}

QStringList& frasesGuardadas() {
    static QStringList frases;
    return frases;
}

} // namespace

namespace app_state {

const QStringList& frasesJaLegiveis() {
    return frasesGuardadas();
}

void guardarFraseLegivel(const QString& frase) {
    if (!frasesGuardadas().contains(frase)) frasesGuardadas().append(frase);
}

void esquecerFrasesLegiveisParaTeste() {
    frasesGuardadas().clear();
}

QString erroParaTela(const std::optional<QString>& erro, bool souAdmin) {
    const QString t = erro.value_or(QString()).trimmed();
    const QString l = t.toLower();
    if (t.isEmpty()) return idioma::t(QStringLiteral("A resposta falhou. Toque em tentar de novo."));
    if (t.startsWith(u"sessao_expirada: "))
        return atendimento_textos::textoAtendimento(QStringLiteral("Entre novamente na sua conta Lumora."),
                                                    Idioma::codigo());
    // Administrators see the stored text, with secrets of provider answers taken out.
    if (souAdmin) return RedatorDeSegredos::redigir(t);
    if (t.startsWith(u"cofre indisponível: ")) return falha_de_sync::fraseDoCofreQueNaoRespondeu();
    if (t.startsWith(u"cerca_sinapse: ")) return t.mid(15);
    if (t.startsWith(u"requisicao_recusada: "))
        return idioma::t(
            QStringLiteral("O servidor recusou esta mensagem. Revise o conteúdo antes de enviar novamente."));
    for (const QString& frase : frasesJaLegiveis())
        if (t.contains(frase)) return frase;
    if (t.startsWith(u"resposta_vazia"))
        return idioma::t(QStringLiteral("O modelo não conseguiu responder desta vez. Tente de novo."));
    if (l.contains(u"homologação code") || l.contains(u"homologacao_code"))
        return idioma::t(
            QStringLiteral("Este motor ainda não concluiu a homologação Code neste ambiente. Abra "
                           "Ajustes → Provedores, toque em Testar e conclua as seis provas antes de "
                           "alterar projetos."));
    // The sharing device of a network folder took too long to answer.
    if (t.contains(u"pasta_response_timeout"))
        return idioma::t(QStringLiteral("O outro aparelho não respondeu a tempo."));
    if (temPalavra(t, QStringLiteral("timeout")) || temPalavra(t, QStringLiteral("tempo")))
        return idioma::t(QStringLiteral("A resposta demorou demais e foi encerrada. Tente de novo."));
    const auto semConexao = [&] {
        for (const QString& forma : idioma::formas(QStringLiteral("Sem conexão com")))
            if (t.startsWith(forma, Qt::CaseInsensitive)) return true;
        return false;
    };
    if (temPalavra(t, QStringLiteral("rede")) || temPalavra(t, QStringLiteral("socket")) ||
        temPalavra(t, QStringLiteral("conexão")) || semConexao())
        return idioma::t(QStringLiteral("Sem conexão com o servidor agora. Tente de novo em instantes."));
    return idioma::t(
        QStringLiteral("Não consegui responder agora. Tente de novo; se continuar, fale com o suporte."));
}

QString causaDaFalha(const QString& erro) {
    QString t = erro.trimmed();
    if (t.isEmpty()) return {};
    if (t.startsWith(u"verificacao_pendente: ")) {
        const QString primeira = t.mid(22).split(QStringLiteral(" | ")).value(0).trimmed();
        if (!primeira.isEmpty()) return ConclusaoDeterministica::paraPessoa(primeira);
    }
    if (t.startsWith(u"resposta_vazia"))
        return idioma::t(QStringLiteral("O modelo terminou sem escrever nada."));
    if (t.startsWith(u"isolamento_git: "))
        return idioma::t(QStringLiteral("A área isolada não foi aplicada ao projeto."));
    for (const char16_t* codigo :
         {u"sessao_expirada: ", u"cofre indisponível: ", u"requisicao_recusada: ", u"cerca_sinapse: "})
        if (t.startsWith(QStringView(codigo))) return erroParaTela(t, false);
    for (const QString& frase : frasesJaLegiveis())
        if (t.contains(frase)) return frase;
    // A failure's printed class and a machine prefix say nothing to a person.
    static const QRegularExpression classe(
        QStringLiteral(R"(^(Bad state|Exception|FormatException|[a-z_]+): )"));
    while (true) {
        const QRegularExpressionMatch m = classe.match(t);
        if (!m.hasMatch()) break;
        t = t.mid(m.capturedLength());
    }
    t = t.section(u'\n', 0, 0).trimmed();
    return idioma::t(RedatorDeSegredos::redigir(t));
}

} // namespace app_state
