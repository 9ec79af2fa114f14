#pragma once

// What narrows the inbox page's list: the quick filter, the channel, the origin (an account
// or one website domain of an account), the customer-service filter and the search
// hits, with the counts the chips show and the origin options offered. Plain values in, plain
// values out, so the page recomputes them at each rebuild without any state of its own here.

#include "equipe/conversa_da_caixa.h"
#include "mensagens/atendente/atendimento_modelos.h"
#include "mensagens/conta_mensageiro.h"
#include "mensagens/registros_mensagens.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

enum class FiltroDeMensagens {
    precisaDeVoce,
    todas,
    atribuidas,
    iaRespondendo,
    naoLidas,
    resolvidasIa,
    arquivadasSite,
    concluidas,
    equipe,
    clientes,
    canal,
};

namespace filtros_mensagens {

// What the filters ask of the inbox and the attendant about one conversation.
struct Contexto {
    std::function<bool(const ConversaMsg&)> exigePessoa;
    // The attendant's effective mode of the conversation is "automatico".
    std::function<bool(const ConversaMsg&)> automatico;
    // The id of the conversation's assignment ("" when none).
    std::function<QString(const ConversaMsg&)> atribuidaA;
    // The signed-in account id.
    QString eu;
    FiltroAtendimento atendimento;
};

struct Escolha {
    FiltroDeMensagens filtro = FiltroDeMensagens::precisaDeVoce;
    QString canal;
    // "" (all), an account id, or account id + "|" + host.
    QString origem;
};

// The element key ("pilula-…") and the Portuguese label of a quick filter value (not "canal").
QString chaveDoFiltro(FiltroDeMensagens f);
QString rotuloDoFiltro(FiltroDeMensagens f);

bool daOrigem(const QString& origem, const ConversaMsg& c);
// The conversations that pass every filter, in their order.
std::vector<ConversaMsg> filtradas(const std::vector<ConversaMsg>& conversas, const Escolha& e,
                                   const Contexto& ctx);
// Under a search, only the conversations whose key is among the hits' keys stay.
std::vector<ConversaMsg> restritasABusca(std::vector<ConversaMsg> conversas, const QSet<QString>& chaves);

// The team-inbox rooms that pass, in their order: a view or a label of the customer-service
// filter hides them all; an origin keeps only "@equipe:" + the room's team; archived rooms
// only under "concluidas", the others under every other filter that shows rooms ("todas",
// "precisaDeVoce", "equipe"; "naoLidas" only unread ones); the trimmed search, ignoring case,
// must occur in the room's name, team name and last message joined by spaces.
QList<ConversaDaCaixa> salasFiltradas(const QList<ConversaDaCaixa>& salas, const Escolha& e,
                                      const FiltroAtendimento& atendimento, const QString& busca);
// The unread rooms "Não lidas" adds: not archived, with at least one unread message.
int salasNaoLidas(const QList<ConversaDaCaixa>& salas);

struct Contagens {
    int naoLidas = 0;
    int precisaDeVoce = 0;
    int arquivadasSite = 0;
};
Contagens contagens(const std::vector<ConversaMsg>& conversas, const QString& origem, const Contexto& ctx);
// The "A IA está cuidando de {n} conversas" count: over all the conversations loaded.
int cuidadasPelaIa(const std::vector<ConversaMsg>& conversas, const Contexto& ctx);

// The origin options, in order: "" first ("Todas as origens", translated), then per account
// its entry and, unless its only host is its own origin text, one per host.
QList<std::pair<QString, QString>> opcoesDeOrigem(const QList<ContaMensageiro>& contas,
                                                  const std::vector<ConversaMsg>& conversas);
// The text the filter button adds after "Mais": "" for no origin; the option's label, else
// the account's label, else "Origem indisponível" (translated), without a trailing count.
QString rotuloDaOrigem(const QList<std::pair<QString, QString>>& opcoes, const QString& origem);

// The preference under which the chosen origin of a signed-in account is kept.
QString chaveDaPreferencia(const QString& conta);

} // namespace filtros_mensagens
