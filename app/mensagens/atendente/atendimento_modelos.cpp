/*
 * Turns the account route's answer into a snapshot with separate lists and an index by contact,
 * and decides which conversations the inbox filter lets through. The snapshot's constructor is
 * lenient with lists, which become empty when they are missing or of another type, but strict with
 * config and empresa. FiltroAtendimento::incluir finds a conversation's record, applies the rules
 * of the chosen view and leaves the label, lateness and snooze tests to atendeFiltro.
 */
#include "mensagens/atendente/atendimento_modelos.h"

#include "mensagens/registros_mensagens.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;
using registros_mensagens::textoDe;

namespace {

// Only a JSON true counts; a missing key, the number 1 or the text "true" all give false.
bool verdadeiro(const Json& o, const char* chave) {
    const auto it = o.find(chave);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

bool temEtiqueta(const Json& registro, const QString& etiqueta) {
    const auto it = registro.find("etiquetas");
    if (it == registro.end() || !it->is_array()) return false;
    for (const Json& e : *it)
        if (json::formaDeTexto(e) == etiqueta) return true;
    return false;
}

} // namespace

// There is no default case, so compilers that check switches can point out an enumerator added
// without a name. The empty text after the switch is for values outside the enumeration.
QString atendimento_modelos::nome(PrioridadeAtendimentoConversa p) {
    switch (p) {
    case PrioridadeAtendimentoConversa::baixa:
        return u"baixa"_s;
    case PrioridadeAtendimentoConversa::normal:
        return u"normal"_s;
    case PrioridadeAtendimentoConversa::alta:
        return u"alta"_s;
    case PrioridadeAtendimentoConversa::urgente:
        return u"urgente"_s;
    }
    return {};
}

QString atendimento_modelos::nome(EstadoAtendimentoConversa e) {
    switch (e) {
    case EstadoAtendimentoConversa::aberta:
        return u"aberta"_s;
    case EstadoAtendimentoConversa::resolvida:
        return u"resolvida"_s;
    case EstadoAtendimentoConversa::adiada:
        return u"adiada"_s;
    }
    return {};
}

QString atendimento_modelos::diagnostico(PrioridadeAtendimentoConversa p) {
    return u"PrioridadeAtendimentoConversa."_qs + nome(p);
}

QString atendimento_modelos::diagnostico(EstadoAtendimentoConversa e) {
    return u"EstadoAtendimentoConversa."_qs + nome(e);
}

QList<Json> atendimento_modelos::mapas(const Json& valor) {
    QList<Json> r;
    if (!valor.is_array()) return r;
    for (const Json& e : valor)
        if (e.is_object()) r << e;
    return r;
}

std::optional<quint32> atendimento_modelos::corDeEtiqueta(const QString& cor) {
    static const QRegularExpression forma(u"^#[0-9a-fA-F]{6}$"_s);
    if (!forma.match(cor).hasMatch()) return std::nullopt;
    // The leading FF makes the colour opaque: "#1a2B3c" is read in base 16 as 0x1A2B3C and becomes
    // 0xFF1A2B3C.
    return 0xFF000000u | cor.mid(1).toUInt(nullptr, 16);
}

// With adiadas false a snoozed record is not excluded here; incluir drops it beforehand when the
// tab calls for that.
bool atendimento_modelos::atendeFiltro(const Json& registro, const QString& etiqueta, bool adiadas,
                                       bool atrasadas) {
    if (!etiqueta.isEmpty() && !temEtiqueta(registro, etiqueta)) return false;
    if (atrasadas && !verdadeiro(registro, "atrasada")) return false;
    if (adiadas) return verdadeiro(registro, "adiada");
    return true;
}

RetratoAtendimento::RetratoAtendimento(const Json& resposta) : _bruto(resposta) {
    const Json semNada = Json::object();
    const Json& r = resposta.is_object() ? resposta : semNada;
    for (const auto& [chave, campo] : {std::pair{"config", &config}, std::pair{"empresa", &empresa}}) {
        const auto it = r.find(chave);
        if (it == r.end()) continue;
        // An absent key keeps the empty object, but an explicit null is not an object and throws:
        // "config": null fails with atendimento_config_invalido.
        if (!it->is_object()) throw json::ErroDeFormato(std::string("atendimento_") + chave + "_invalido");
        *campo = *it;
    }
    podeAdministrar = verdadeiro(r, "pode_administrar");
    const auto lista = [&r](const char* chave) {
        const auto it = r.find(chave);
        return it == r.end() ? QList<Json>() : atendimento_modelos::mapas(*it);
    };
    respostas = lista("respostas");
    macros = lista("macros");
    etiquetas = lista("etiquetas");
    artigos = lista("artigos");
    anexos = lista("anexos");
    empresas = lista("empresas");
    conversas = lista("conversas");
    // The first record of each contact, found without walking the list (filled from the
    // end, so the first one of a repeated id is the one kept).
    for (qsizetype i = conversas.size() - 1; i >= 0; --i)
        _porContato.insert(textoDe(conversas[i], "id"), i);
}

// The index holds positions in conversas, so that list must not be reordered or shortened after
// construction.
std::optional<Json> RetratoAtendimento::conversa(const QString& contato) const {
    const auto it = _porContato.constFind(contato);
    if (it == _porContato.cend()) return std::nullopt;
    return conversas[*it];
}

// Only the typed text is lowercased; shortcuts are compared as stored. "/Ol" looks for shortcuts
// beginning with "ol", "/" alone has an empty prefix and gives the first 6 replies, and "/ol a"
// gives none because of the space.
QList<Json> RetratoAtendimento::atalhos(const QString& texto) const {
    static const QRegularExpression branco(u"\\s"_s);
    QList<Json> r;
    if (!texto.startsWith(u'/') || texto.contains(branco)) return r;
    const QString prefixo = texto.mid(1).toLower();
    for (const Json& resposta : respostas) {
        const auto it = resposta.find("atalho");
        const QString atalho = it == resposta.end() ? u"null"_s : json::formaDeTexto(*it);
        if (!atalho.startsWith(prefixo)) continue;
        r << resposta;
        if (r.size() == 6) break;
    }
    return r;
}

bool FiltroAtendimento::incluir(const QString& contaId, const QString& contato, bool comConcluidas) const {
    const auto it = registros.constFind(contaId + u'|' + contato);
    // Without a record there is nothing to test, so the conversation shows only while no view or
    // label is chosen.
    if (it == registros.cend()) return !ativo();
    const Json& r = *it;
    if (visao == u"importante") {
        const QString p = textoDe(r, "prioridade");
        if (p != u"alta" && p != u"urgente") return false;
    }
    if (!conta.isEmpty() && conta != contaId) return false;
    // Must come before the next test, which hides snoozed records when comConcluidas is false and
    // would leave this view empty.
    if (visao == u"adiadas") return atendimento_modelos::atendeFiltro(r, etiqueta, true);
    // Applies to the "importante" view too: a record with priority "alta" that is snoozed passes
    // the priority test and is still hidden here unless comConcluidas is true.
    if (!comConcluidas && (textoDe(r, "estado") == u"resolvida" || verdadeiro(r, "adiada"))) return false;
    return atendimento_modelos::atendeFiltro(r, etiqueta, false, visao == u"atrasadas");
}
