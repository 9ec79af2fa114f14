/*
 * Lays out the conversation list as a flat sequence of rows, with a header before each group, and
 * converts the grouping and long-task enumerations to text. Each conversation gets a text key;
 * conversations with the same key are collected together, project groups are then sorted by
 * weight, and the rows are written out, leaving out those of collapsed groups. The keys passed in
 * as collapsed have to follow the same scheme as the keys built here.
 */
#include "core/registros/models_lista.h"

#include "core/base/relogio.h"

#include <algorithm>
#include <array>

namespace models {

namespace {

// Project names are always prefixed in keys, so a project called "fixadas" has the key "p:fixadas"
// and does not mix with the pinned group.
const QString kFixadas = QStringLiteral("fixadas");
const QString kPrefixoDeProjeto = QStringLiteral("p:");
// The group without project comes after every named one.
constexpr qint64 kPesoSemProjeto = qint64(1) << 30;

// This array and the three below are indexed by the enumeration's numeric value, so their order
// must match the declarations in the header.
const std::array<QString, 3> kAgrupamentos = {QStringLiteral("nenhum"), QStringLiteral("data"),
                                              QStringLiteral("projeto")};
const std::array<QString, 5> kEstados = {QStringLiteral("rodando"), QStringLiteral("pausada"),
                                         QStringLiteral("terminou"), QStringLiteral("falhou"),
                                         QStringLiteral("parada")};
const std::array<QString, 2> kTipos = {QStringLiteral("comando"), QStringLiteral("agente")};
const std::array<QString, 2> kDestinos = {QStringLiteral("local"), QStringLiteral("ssh")};

// Groups in the order their keys first appeared.
struct Grupos {
    // QHash keeps no order, so the list of keys remembers it; both have to be extended together,
    // which garantir does.
    QStringList chaves;
    QHash<QString, QList<Conversation>> conversas;

    void garantir(const QString& chave) {
        if (!conversas.contains(chave)) {
            chaves << chave;
            conversas.insert(chave, {});
        }
    }
};

// With the order {a, b}, "p:b" weighs 1, an unlisted "p:x" weighs 2 and "p:" weighs 1073741824;
// the pinned group comes first with -1. Unlisted projects tie and rely on the stable sort to keep
// their order of appearance.
qint64 pesoDoProjeto(const QString& chave, const QStringList& ordem) {
    if (chave == kFixadas) return -1;
    if (chave == kPrefixoDeProjeto) return kPesoSemProjeto;
    const qsizetype i = ordem.indexOf(chave.mid(kPrefixoDeProjeto.size()));
    return i >= 0 ? i : ordem.size();
}

bool recolhido(const QString& chave, const QSet<QString>& recolhidos) {
    if (recolhidos.contains(chave)) return true;
    // The size test leaves out the bare "p:", whose remaining name would be empty.
    const bool deProjeto = chave.startsWith(kPrefixoDeProjeto) && chave.size() > kPrefixoDeProjeto.size();
    return deProjeto && recolhidos.contains(chave.mid(kPrefixoDeProjeto.size()));
}

} // namespace

QList<LinhaDaLista> agruparConversas(const QList<Conversation>& conversas, Agrupamento agrupamento,
                                     const QStringList& ordemDosProjetos,
                                     const QStringList& projetosConhecidos, const QSet<QString>& recolhidos) {
    QList<LinhaDaLista> linhas;
    if (agrupamento == Agrupamento::nenhum) {
        for (const Conversation& c : conversas)
            linhas << LinhaDeConversa{c};
        return linhas;
    }
    // One reading of the clock, so every conversation is compared with the same day.
    const QDateTime agora = relogio::agora().toLocalTime();
    Grupos grupos;
    // Known projects are registered before any conversation, so one without conversations still
    // gets a header with 0.
    if (agrupamento == Agrupamento::projeto)
        for (const QString& nome : projetosConhecidos)
            if (!nome.isEmpty()) grupos.garantir(kPrefixoDeProjeto + nome);
    for (const Conversation& c : conversas) {
        // Pinning wins over both groupings: a pinned conversation appears only under the pinned
        // group and is not counted in its date or project.
        const QString chave = c.pinned                           ? kFixadas
                              : agrupamento == Agrupamento::data ? chaveDeData(c.updatedAt, agora)
                                                                 : kPrefixoDeProjeto + c.projeto;
        // Must come before the lookup below: operator[] would create the list without recording
        // its key, and the group would never be written out.
        grupos.garantir(chave);
        grupos.conversas[chave] << c;
    }
    // Date groups keep the order in which they were first met, so they follow the order of the
    // conversations given.
    QStringList ordem = grupos.chaves;
    if (agrupamento == Agrupamento::projeto)
        std::stable_sort(ordem.begin(), ordem.end(), [&](const QString& a, const QString& b) {
            return pesoDoProjeto(a, ordemDosProjetos) < pesoDoProjeto(b, ordemDosProjetos);
        });
    for (const QString& chave : ordem) {
        const QList<Conversation>& doGrupo = grupos.conversas[chave];
        const bool fechado = recolhido(chave, recolhidos);
        linhas << CabecalhoDeGrupo{chave, int(doGrupo.size()), fechado};
        if (fechado) continue;
        for (const Conversation& c : doGrupo)
            linhas << LinhaDeConversa{c};
    }
    return linhas;
}

// Compares calendar days, not elapsed hours: at 00:01, a time from 23:59 the evening before is
// already "ontem".
QString chaveDeData(qint64 ms, const QDateTime& agora) {
    const QDate dia = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().date();
    const QDate hoje = agora.toLocalTime().date();
    const qint64 dias = dia.daysTo(hoje);
    // A time in the future gives a negative difference and also counts as today.
    if (dias <= 0) return QStringLiteral("hoje");
    if (dias == 1) return QStringLiteral("ontem");
    if (dias <= 6) return QStringLiteral("semana");
    // With today on 20 March 2024, 14 March is 6 days back and gives "semana", 10 March gives
    // "mes" and 25 February gives "m:2024-02". The week test runs first, so on 2 March, 28
    // February is still "semana".
    if (dia.year() == hoje.year() && dia.month() == hoje.month()) return QStringLiteral("mes");
    return QStringLiteral("m:%1-%2").arg(dia.year()).arg(dia.month(), 2, 10, QLatin1Char('0'));
}

// The index found is the enumeration value itself, which makes this the inverse of
// nomeDoAgrupamento.
Agrupamento agrupamentoDeTexto(const QString& texto) {
    for (size_t i = 0; i < kAgrupamentos.size(); ++i)
        if (kAgrupamentos[i] == texto) return Agrupamento(i);
    return Agrupamento::nenhum;
}

QString nomeDoAgrupamento(Agrupamento agrupamento) {
    return kAgrupamentos.at(size_t(agrupamento));
}

// Using at makes a value outside the enumeration throw std::out_of_range instead of reading past
// the array.
QString nomeDe(EstadoTarefa valor) {
    return kEstados.at(size_t(valor));
}
QString nomeDe(TipoTarefa valor) {
    return kTipos.at(size_t(valor));
}
QString nomeDe(Destino valor) {
    return kDestinos.at(size_t(valor));
}
// Builds on nomeDe, so the stored form and the text form cannot drift apart.
QString textoDe(EstadoTarefa valor) {
    return QStringLiteral("EstadoTarefa.") + nomeDe(valor);
}
QString textoDe(TipoTarefa valor) {
    return QStringLiteral("TipoTarefa.") + nomeDe(valor);
}
QString textoDe(Destino valor) {
    return QStringLiteral("Destino.") + nomeDe(valor);
}

} // namespace models
