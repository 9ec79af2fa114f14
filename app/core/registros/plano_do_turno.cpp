/*
 * Stores a turn's plan as JSON text inside a message part and reads it back, giving no plan when
 * the text or the state is unusable. Writing goes from codificar into emPartes, reading from
 * daMensagem into ler. The heading check stands apart: a plan without the headings can still be
 * stored and read, but podeAprovar turns it down.
 */
#include "core/registros/plano_do_turno.h"

#include "core/base/json.h"

#include <QRegularExpression>
#include <array>

using namespace Qt::StringLiterals;

PlanoDoTurno::PlanoDoTurno(QString t, QString e, QString x, QString a)
    : texto(std::move(t)), estado(std::move(e)), executor(std::move(x)), aprovacaoId(std::move(a)) {}

QString PlanoDoTurno::codificar() const {
    Json o = Json::object();
    o["texto"] = json::js(texto);
    o["estado"] = json::js(estado);
    // Leaving out an empty member loses nothing, because ler gives an empty text for a missing
    // one.
    if (!executor.isEmpty()) o["executor"] = json::js(executor);
    if (!aprovacaoId.isEmpty()) o["aprovacao_id"] = json::js(aprovacaoId);
    return json::texto(o);
}

std::optional<PlanoDoTurno> PlanoDoTurno::ler(const std::optional<QString>& guardado) {
    const QString bruto = guardado.value_or(QString());
    // Checked before parsing, so an oversized text costs no parse.
    if (bruto.size() > kMaximoGuardado) return std::nullopt;
    const std::optional<Json> lido = json::tentarLer(bruto);
    if (!lido || !lido->is_object()) return std::nullopt;
    const Json* t = json::campo(*lido, "texto");
    if (!t || !t->is_string()) return std::nullopt;
    const QString texto = json::qs(*t);
    if (texto.size() > kMaximoDoTexto) return std::nullopt;
    const Json* e = json::campo(*lido, "estado");
    if (!e || !e->is_string()) return std::nullopt;
    const QString estado = json::qs(*e);
    if (estado != u"pedido" && estado != u"rascunho" && estado != u"aprovado") return std::nullopt;
    // These two are optional: a missing member or one of another type becomes empty and does not
    // reject the plan.
    auto textoOuVazio = [&](const char* chave) {
        const Json* v = json::campo(*lido, chave);
        return v && v->is_string() ? json::qs(*v) : QString();
    };
    return PlanoDoTurno(texto, estado, textoOuVazio("executor"), textoOuVazio("aprovacao_id"));
}

std::optional<PlanoDoTurno> PlanoDoTurno::daMensagem(const Message& mensagem) {
    // The first plan part decides alone: if it cannot be read, the result is none even when a
    // later one could be.
    for (const ContentPart& p : mensagem.parts)
        if (p.type() == u"plano") return ler(p.text());
    return std::nullopt;
}

QList<ContentPart> PlanoDoTurno::emPartes(const QList<ContentPart>& partes) const {
    QList<ContentPart> saida;
    for (const ContentPart& p : partes)
        if (p.type() != u"plano") saida << p;
    // Earlier plans were dropped above, so applying this to its own result still leaves one plan
    // part.
    saida << ContentPart::metadado(codificar(), u"plano"_s);
    return saida;
}

bool PlanoDoTurno::estruturaValida() const {
    // A heading line: optional blanks, optional "#" marks, optional bold, the section word,
    // then a colon (also the full-width one) or the end of the line.
    static const std::array<QRegularExpression, 3> secoes = [] {
        auto secao = [](const QString& alternativas) {
            // "## **Steps**" and "Passos: abrir" match, "Steps to take" does not. Multiline mode
            // makes ^ and $ work at each line instead of only at the ends of the text.
            return QRegularExpression(
                u"^\\s*(?:#{1,6}\\s*)?(?:\\*\\*)?(?:"_s + alternativas + u")(?:\\*\\*)?\\s*(?::|：|$)"_s,
                QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption |
                    QRegularExpression::UseUnicodePropertiesOption);
        };
        return std::array<QRegularExpression, 3>{secao(u"passos|steps|手順"_s),
                                                 secao(u"arquivos|files|ファイル"_s),
                                                 secao(u"riscos|risks|リスク"_s)};
    }();
    // Each section must appear, in whatever order and mix of languages.
    for (const QRegularExpression& r : secoes)
        if (!r.match(texto).hasMatch()) return false;
    return true;
}
