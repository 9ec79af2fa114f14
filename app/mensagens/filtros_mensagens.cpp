/*
 * Decides which customer conversations and team rooms belong under a chosen filter, origin and
 * search, and derives the counters and origin choices that go with them. Conversations go through
 * filtradas, which checks origin, site archive and service filter before the per-filter test;
 * rooms take a separate path through salasFiltradas. Nothing is kept between calls: the lists, the
 * choice and the context, with its optional callbacks, come in as arguments. The origin keys built
 * by opcoesDeOrigem are the ones daOrigem matches and rotuloDaOrigem looks up, so their form must
 * change in all three together.
 */
#include "mensagens/filtros_mensagens.h"

#include "core/texto/idioma.h"
#include "mensagens/mensageiros.h"
#include "mensagens/origem_mensagens.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace filtros_mensagens {

namespace {

bool doSite(const ConversaMsg& c) {
    return c.canal() == u"site";
}

// The customer-service record of the conversation says it is resolved.
bool resolvida(const ConversaMsg& c, const Contexto& ctx) {
    // A conversation without a record, or whose record is not an object, counts as not resolved.
    // The type of "estado" is tested before it is read as text, so another type also gives false.
    const auto it = ctx.atendimento.registros.constFind(c.chave());
    if (it == ctx.atendimento.registros.constEnd() || !it->is_object()) return false;
    const Json& estado = it->value("estado", Json());
    return estado.is_string() && estado.get<std::string>() == "resolvida";
}

// With no callback set the answer is false: precisaDeVoce and naoLidas then match nothing, and
// iaRespondendo loses its exclusion.
bool exige(const ConversaMsg& c, const Contexto& ctx) {
    return ctx.exigePessoa && ctx.exigePessoa(c);
}

bool automatico(const ConversaMsg& c, const Contexto& ctx) {
    return ctx.automatico && ctx.automatico(c);
}

bool aberta(const ConversaMsg& c) {
    return !c.concluida() && !c.spam;
}

bool passaNoFiltro(const ConversaMsg& c, const Escolha& e, const Contexto& ctx) {
    switch (e.filtro) {
    case FiltroDeMensagens::todas:
    case FiltroDeMensagens::clientes:
        return aberta(c);
    case FiltroDeMensagens::equipe:
        return false;
    case FiltroDeMensagens::arquivadasSite:
        return c.noArquivoSite();
    case FiltroDeMensagens::concluidas:
        return c.concluida() || c.spam || resolvida(c, ctx);
    // Unread messages alone are not enough: with 3 unread and no person required, the conversation
    // stays out. contagens repeats this test for its counter.
    case FiltroDeMensagens::naoLidas:
        return c.nao_lidas >= 1 && exige(c, ctx);
    case FiltroDeMensagens::canal:
        return c.canal() == e.canal;
    case FiltroDeMensagens::atribuidas:
        // Without the isEmpty test, an empty ctx.eu would match every conversation whose
        // atribuidaA answer is empty.
        return ctx.atribuidaA && !ctx.eu.isEmpty() && ctx.atribuidaA(c) == ctx.eu;
    case FiltroDeMensagens::precisaDeVoce:
        return exige(c, ctx);
    case FiltroDeMensagens::iaRespondendo:
        // Needing a person wins over the AI state, so a conversation never shows both here and
        // under precisaDeVoce.
        return aberta(c) && !exige(c, ctx) && (c.estado == u"ia" || automatico(c, ctx));
    case FiltroDeMensagens::resolvidasIa:
        return (c.concluida() || resolvida(c, ctx)) && c.previa_autor == u"ia";
    }
    return false;
}

QString nomeDoCanal(const QString& canal) {
    return Mensageiros::de(canal)->nome();
}

} // namespace

// For canal this is only a prefix, the same for every channel, because the channel itself is not
// passed in.
QString chaveDoFiltro(FiltroDeMensagens f) {
    switch (f) {
    case FiltroDeMensagens::precisaDeVoce:
        return u"pilula-precisa-de-voce"_s;
    case FiltroDeMensagens::todas:
        return u"pilula-todas"_s;
    case FiltroDeMensagens::atribuidas:
        return u"pilula-atribuidas"_s;
    case FiltroDeMensagens::iaRespondendo:
        return u"pilula-ia-respondendo"_s;
    case FiltroDeMensagens::naoLidas:
        return u"pilula-nao-lidas"_s;
    case FiltroDeMensagens::resolvidasIa:
        return u"pilula-resolvidas-ia"_s;
    case FiltroDeMensagens::arquivadasSite:
        return u"pilula-arquivadas-site"_s;
    case FiltroDeMensagens::concluidas:
        return u"pilula-concluidas"_s;
    case FiltroDeMensagens::equipe:
        return u"pilula-equipe"_s;
    case FiltroDeMensagens::clientes:
        return u"pilula-clientes"_s;
    case FiltroDeMensagens::canal:
        return u"pilula-canal-"_s;
    }
    return {};
}

QString rotuloDoFiltro(FiltroDeMensagens f) {
    switch (f) {
    case FiltroDeMensagens::precisaDeVoce:
        return u"Precisa de você"_s;
    case FiltroDeMensagens::todas:
        return u"Todas"_s;
    case FiltroDeMensagens::atribuidas:
        return u"Atribuídas a mim"_s;
    case FiltroDeMensagens::iaRespondendo:
        return u"IA respondendo"_s;
    case FiltroDeMensagens::naoLidas:
        return u"Não lidas"_s;
    case FiltroDeMensagens::resolvidasIa:
        return u"Resolvidas pela IA"_s;
    case FiltroDeMensagens::arquivadasSite:
        return u"Arquivadas do site"_s;
    case FiltroDeMensagens::concluidas:
        return u"Concluídas"_s;
    case FiltroDeMensagens::equipe:
        return u"Equipe"_s;
    case FiltroDeMensagens::clientes:
        return u"Clientes/Canais"_s;
    case FiltroDeMensagens::canal:
        return {};
    }
    return {};
}

// An empty origin accepts everything, an account id accepts the whole account, and "id|host"
// accepts one site of it. A conversation of account "c1" from host "loja" matches "c1" and
// "c1|loja", but not "c1|outra".
bool daOrigem(const QString& origem, const ConversaMsg& c) {
    if (origem.isEmpty()) return true;
    return c.conta_id == origem || c.conta_id + u'|' + c.origem_site == origem;
}

std::vector<ConversaMsg> filtradas(const std::vector<ConversaMsg>& conversas, const Escolha& e,
                                   const Contexto& ctx) {
    const bool comConcluidas = e.filtro == FiltroDeMensagens::concluidas ||
                               e.filtro == FiltroDeMensagens::resolvidasIa ||
                               e.filtro == FiltroDeMensagens::arquivadasSite;
    std::vector<ConversaMsg> r;
    for (const ConversaMsg& c : conversas) {
        if (!daOrigem(e.origem, c)) continue;
        // An archived site conversation shows only under arquivadasSite and resolvidasIa; even
        // concluidas leaves it out.
        if (doSite(c)) {
            if (e.filtro == FiltroDeMensagens::arquivadasSite && !c.noArquivoSite()) continue;
            if (e.filtro != FiltroDeMensagens::arquivadasSite &&
                e.filtro != FiltroDeMensagens::resolvidasIa && c.noArquivoSite())
                continue;
        }
        if (!ctx.atendimento.incluir(c.conta_id, c.conversa_id, comConcluidas)) continue;
        if (passaNoFiltro(c, e, ctx)) r.push_back(c);
    }
    return r;
}

// Works on its own copy, so the caller's list stays whole. An empty key set removes every
// conversation, so it means "nothing found", not "no search".
std::vector<ConversaMsg> restritasABusca(std::vector<ConversaMsg> conversas, const QSet<QString>& chaves) {
    std::erase_if(conversas, [&](const ConversaMsg& c) { return !chaves.contains(c.chave()); });
    return conversas;
}

// Only arquivadasSite follows the origin. If two accounts have 3 and 2 conversations needing a
// person, precisaDeVoce is 5 whichever origin is chosen.
Contagens contagens(const std::vector<ConversaMsg>& conversas, const QString& origem, const Contexto& ctx) {
    Contagens n;
    for (const ConversaMsg& c : conversas) {
        const bool pessoa = exige(c, ctx);
        if (pessoa) ++n.precisaDeVoce;
        if (pessoa && c.nao_lidas >= 1) ++n.naoLidas;
        if (daOrigem(origem, c) && c.noArquivoSite()) ++n.arquivadasSite;
    }
    return n;
}

QList<ConversaDaCaixa> salasFiltradas(const QList<ConversaDaCaixa>& salas, const Escolha& e,
                                      const FiltroAtendimento& atendimento, const QString& busca) {
    QList<ConversaDaCaixa> r;
    if (atendimento.ativo()) return r;
    const QString procura = busca.trimmed().toLower();
    for (const ConversaDaCaixa& s : salas) {
        if (!e.origem.isEmpty() && e.origem != u"@equipe:"_s + s.equipeId()) continue;
        // One comparison covers both sides: concluidas takes only archived rooms, every other
        // filter only the rest.
        if (s.arquivada() != (e.filtro == FiltroDeMensagens::concluidas)) continue;
        switch (e.filtro) {
        case FiltroDeMensagens::todas:
        case FiltroDeMensagens::precisaDeVoce:
        case FiltroDeMensagens::equipe:
        case FiltroDeMensagens::concluidas:
            break;
        case FiltroDeMensagens::naoLidas:
            if (s.naoLidas() < 1) continue;
            break;
        // The remaining filters concern customer conversations, so no room passes. This continue
        // moves the for loop on to the next room.
        default:
            continue;
        }
        if (!procura.isEmpty()) {
            const std::optional<Json> ultima = s.ultima();
            const QString texto = ultima ? registros_mensagens::textoDe(*ultima, "texto") : QString();
            // Only the latest message is searched, not the history. The fields are joined by
            // spaces, so a term can span two: "das nor" finds room "Vendas" of team "Norte".
            const QString onde = (s.nome() + u' ' + s.equipeNome() + u' ' + texto).toLower();
            if (!onde.contains(procura)) continue;
        }
        r << s;
    }
    return r;
}

// Counts rooms, not messages: a room with 5 unread adds one.
int salasNaoLidas(const QList<ConversaDaCaixa>& salas) {
    int n = 0;
    for (const ConversaDaCaixa& s : salas)
        if (!s.arquivada() && s.naoLidas() >= 1) ++n;
    return n;
}

int cuidadasPelaIa(const std::vector<ConversaMsg>& conversas, const Contexto& ctx) {
    int n = 0;
    // Keep this in step with the iaRespondendo case of passaNoFiltro; it also leaves out the site
    // archive, and applies neither origin nor service filter.
    for (const ConversaMsg& c : conversas)
        if (aberta(c) && !c.noArquivoSite() && !exige(c, ctx) && (c.estado == u"ia" || automatico(c, ctx)))
            ++n;
    return n;
}

QList<std::pair<QString, QString>> opcoesDeOrigem(const QList<ContaMensageiro>& contas,
                                                  const std::vector<ConversaMsg>& conversas) {
    QList<std::pair<QString, QString>> r;
    r.append({QString(), idioma::t(u"Todas as origens"_s)});
    QSet<QString> usados;
    for (const ContaMensageiro& conta : contas) {
        const QString& id = conta.id;
        qint64 daConta = 0;
        // Starts from the account's declared domains; the loop below adds hosts seen only in
        // conversations, so those can be chosen too.
        QStringList hosts = origem_mensagens::dominiosDaOrigem(conta.mapa.value("dominios", Json()));
        for (const ConversaMsg& c : conversas) {
            if (c.conta_id != id) continue;
            ++daConta;
            if (!c.origem_site.isEmpty() && !hosts.contains(c.origem_site)) hosts << c.origem_site;
        }
        const QString canal = nomeDoCanal(conta.canal());
        const QString origemDaConta = conta.origem(QString());
        QString rotulo = origemDaConta;
        if (hosts.size() > 1 && origemDaConta.isEmpty()) rotulo = idioma::t(u"todos os domínios"_s);
        QString extra = conta.apelido;
        if (extra.isEmpty()) extra = registros_mensagens::textoDe(conta.mapa, "canal_nome");
        r.append({id, origem_mensagens::rotuloUnico(canal + u" · "_s + rotulo, daConta, usados, extra)});
        // A single host that is already the account's origin would only repeat the line above.
        // With hosts "a" and "b" holding 4 and 3 of 7 conversations, three options result, counted
        // 7, 4 and 3.
        if (hosts.size() == 1 && hosts.first() == origemDaConta) continue;
        for (const QString& host : std::as_const(hosts)) {
            qint64 doHost = 0;
            for (const ConversaMsg& c : conversas)
                if (c.conta_id == id && c.origem_site == host) ++doHost;
            r.append({id + u'|' + host,
                      origem_mensagens::rotuloUnico(canal + u" · "_s + host, doHost, usados, extra)});
        }
    }
    return r;
}

QString rotuloDaOrigem(const QList<std::pair<QString, QString>>& opcoes, const QString& origem) {
    if (origem.isEmpty()) return {};
    const auto procurar = [&](const QString& chave) -> std::optional<QString> {
        for (const auto& [k, rotulo] : opcoes)
            if (k == chave) return rotulo;
        return std::nullopt;
    };
    std::optional<QString> rotulo = procurar(origem);
    // A host no longer among the options falls back to its account: "c1|loja" is looked up again
    // as "c1".
    if (!rotulo) rotulo = procurar(origem.section(u'|', 0, 0));
    QString texto = rotulo.value_or(idioma::t(u"Origem indisponível"_s));
    // Anchored at the end, so "Site · loja (12)" becomes "Site · loja" while brackets elsewhere
    // stay.
    static const QRegularExpression contagem(uR"( \(\d+\)$)"_s);
    return texto.remove(contagem);
}

QString chaveDaPreferencia(const QString& conta) {
    return u"mensagens.origem."_s + conta;
}

} // namespace filtros_mensagens
